// Records the quick-add shortcut: a click starts recording, the next combination of a modifier
// and a key (or a function key) becomes the new accelerator, Escape or leaving the button ends it.
// While recording, the global shortcut is suspended and every key press is kept from the page
// (otherwise the dialog's Escape would close it and the window's shortcuts would fire).
import { useEffect, useRef, useState } from 'react';
import { RotateCcw } from 'lucide-react';
import { backendApi } from '@/bridge/backend-api';
import { Button } from '@/components/ui/button';
import { Kbd } from '@/components/ui/kbd';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/components/ui/tooltip';
import { isShell, superKeyLabel } from '@/lib/platform';
import { acceleratorFromKey, DEFAULT_SHORTCUT, isSuperKey, shortcutKeycaps } from '@/logic/accelerator';

function suspend(on: boolean): void {
  if (isShell) void backendApi.suspendShortcut(on).catch(() => {});
}

export function ShortcutRecorder({ value, onChange }: { value: string | null; onChange(accelerator: string): void }) {
  const [recording, setRecording] = useState(false);
  const latest = useRef(onChange);
  latest.current = onChange;

  const stop = () => {
    setRecording(false);
    suspend(false);
  };

  useEffect(() => {
    if (!recording) return;
    // WebKitGTK shows a held Super key only through its own press and release.
    let superHeld = false;
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === 'Escape') {
        setRecording(false);
        suspend(false);
        return;
      }
      if (isSuperKey(event.code)) {
        superHeld = true;
        return;
      }
      const { code, ctrlKey, altKey, shiftKey, metaKey } = event;
      const accelerator = acceleratorFromKey({ code, ctrlKey, altKey, shiftKey, metaKey, superHeld });
      if (accelerator === null) return;
      setRecording(false);
      latest.current(accelerator);
      suspend(false);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (isSuperKey(event.code)) superHeld = false;
    };
    const onBlur = () => {
      superHeld = false;
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKeyUp, true);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('keyup', onKeyUp, true);
      window.removeEventListener('blur', onBlur);
    };
  }, [recording]);

  const start = () => {
    if (recording) return;
    setRecording(true);
    suspend(true);
  };
  const caps = shortcutKeycaps(value, superKeyLabel);
  const reset = `Reset to ${superKeyLabel}+Alt+N`;

  return (
    <div className="flex items-center gap-2">
      <Button
        variant="outline"
        size="sm"
        aria-label="Change shortcut"
        data-slot="shortcut-recorder"
        data-recording={recording}
        onClick={start}
        onBlur={() => {
          if (recording) stop();
        }}
      >
        {recording ? (
          'Press keys…'
        ) : caps.length === 0 ? (
          'None'
        ) : (
          <span className="flex items-center gap-1">
            {caps.map((cap, i) => (
              <Kbd key={`${i}-${cap}`}>{cap}</Kbd>
            ))}
          </span>
        )}
      </Button>
      {value !== DEFAULT_SHORTCUT && (
        <Tooltip>
          <TooltipTrigger asChild>
            <Button variant="ghost" size="icon-sm" aria-label={reset} onClick={() => onChange(DEFAULT_SHORTCUT)}>
              <RotateCcw aria-hidden />
            </Button>
          </TooltipTrigger>
          <TooltipContent>{reset}</TooltipContent>
        </Tooltip>
      )}
    </div>
  );
}
