// An empty place of the main window's frame, kept for a screen or dialog that is not built yet:
// it draws nothing and names itself for the frame's tests.
import { cn } from '@/lib/cn';

export interface PlaceProps {
  name: string;
  /** For a dialog's place: whether the store asks for it to show. */
  open?: boolean;
  className?: string;
}

export function Place({ name, open, className }: PlaceProps) {
  return <div data-place={name} data-open={open === undefined ? undefined : String(open)} className={cn(open !== undefined && 'hidden', className)} />;
}
