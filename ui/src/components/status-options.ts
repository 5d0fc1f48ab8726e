// The task statuses as the selectors offer them, with their icons and the notes shown for a
// repeating task (completing moves it to its next occurrence, cancelling skips one).
import { CircleCheck, CircleDashed, CircleDot, CircleSlash, type LucideIcon } from 'lucide-react';
import type { TaskStatus } from '@/bridge/records';

export interface StatusOption {
  value: TaskStatus;
  label: string;
  icon: LucideIcon;
  /** Shown beside the label for a task with a repeat rule. */
  repeatNote: string | null;
}

export const statusOptions: readonly StatusOption[] = [
  { value: 'needs-action', label: 'To do', icon: CircleDashed, repeatNote: null },
  { value: 'in-process', label: 'In progress', icon: CircleDot, repeatNote: null },
  { value: 'completed', label: 'Done', icon: CircleCheck, repeatNote: '· moves to next' },
  { value: 'cancelled', label: 'Cancelled', icon: CircleSlash, repeatNote: '· skips this one' },
];
