// The line of details under a row's title.
import * as bellIcon from 'lucide-react/icons/bell';
import * as cloudUploadIcon from 'lucide-react/icons/cloud-upload';
import * as gitMergeIcon from 'lucide-react/icons/git-merge';
import * as hourglassIcon from 'lucide-react/icons/hourglass';
import * as listTreeIcon from 'lucide-react/icons/list-tree';
import * as repeatIcon from 'lucide-react/icons/repeat';
import * as stickyNoteIcon from 'lucide-react/icons/sticky-note';
import { iconShape } from '@/components/path-icon';
import { iconImage } from '@/components/icon-images';
import { ImageIcon } from '@/components/image-icon';
import { uiStore } from '@/store/ui-store';
import type { RowDetail } from './row-details';

const BELL = iconImage(iconShape(bellIcon), 'muted-foreground');
const CLOUD_UPLOAD = iconImage(iconShape(cloudUploadIcon), 'muted-foreground');
const GIT_MERGE = iconImage(iconShape(gitMergeIcon), 'destructive');
const HOURGLASS = iconImage(iconShape(hourglassIcon), 'muted-foreground');
const LIST_TREE = iconImage(iconShape(listTreeIcon), 'muted-foreground');
const REPEAT = iconImage(iconShape(repeatIcon), 'muted-foreground');
const STICKY_NOTE = iconImage(iconShape(stickyNoteIcon), 'muted-foreground');

const dotStyle = (color: string | null) => ({ backgroundColor: color ?? 'var(--muted-foreground)' });

function DetailItem({ item }: { item: RowDetail }) {
  switch (item.kind) {
    case 'list':
      return (
        <span className="row-detail-pair">
          <span aria-hidden className="row-detail-dot" style={dotStyle(item.color)} />
          {item.name}
        </span>
      );
    case 'conflict':
      return (
        // Text inside the row's option (which holds no controls); the pointer may open the
        // conflict dialog from it, the keyboard from the conflict banner.
        <span
          data-slot="row-conflict"
          data-row-control=""
          className="row-detail-pair cursor-pointer text-destructive hover:underline"
          onPointerDown={(e) => e.stopPropagation()}
          onClick={(e) => {
            e.stopPropagation();
            uiStore.getState().setConflictsOpen(true);
          }}
        >
          <ImageIcon image={GIT_MERGE} className="size-3" />
          Changed on two devices
        </span>
      );
    case 'snoozed':
    case 'status':
      return <span>{item.text}</span>;
    case 'starts':
      return (
        <span className="row-detail-pair" title="Start date">
          <ImageIcon image={HOURGLASS} className="size-3" />
          {item.text}
        </span>
      );
    case 'due':
      return (
        <span data-tone={item.tone ?? undefined} className={item.tone === 'overdue' ? 'text-destructive' : item.tone === 'today' ? 'text-primary' : undefined}>
          {item.text}
        </span>
      );
    case 'reminders':
      return <ImageIcon image={BELL} role="img" aria-label="Has reminders" className="size-3" />;
    case 'repeats':
      return <ImageIcon image={REPEAT} role="img" aria-label="Repeats" className="size-3" />;
    case 'children':
      return (
        <span className="row-detail-pair">
          <ImageIcon image={LIST_TREE} className="size-3" />
          {`${item.done}/${item.count}`}
        </span>
      );
    case 'notes':
      return <ImageIcon image={STICKY_NOTE} role="img" aria-label="Has notes" className="size-3" />;
    case 'tags':
      return <span>{item.text}</span>;
    case 'pending':
      return <ImageIcon image={CLOUD_UPLOAD} role="img" aria-label="Waiting to sync" className="size-3" />;
  }
}

export function RowDetailLine({ items }: { items: RowDetail[] }) {
  if (items.length === 0) return null;
  return (
    <div data-slot="row-details" className="row-details">
      {/* Keyed by kind (each comes once): a row element that shows another task as the list
          scrolls keeps the items of the kinds both have, rather than making them anew. */}
      {items.map((item) => (
        <DetailItem key={item.kind} item={item} />
      ))}
    </div>
  );
}
