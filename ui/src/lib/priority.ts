// Priority levels: a task's priority 0 to 9 shown as high (1 to 4), medium (5), low (6 to 9) or none.

export type PriorityLevel = 'high' | 'medium' | 'low' | 'none';

export interface PriorityLevelInfo {
  level: PriorityLevel;
  /** The priority a choice of this level sets. */
  value: number;
  label: 'High' | 'Medium' | 'Low' | 'None';
}

export const priorityLevels: readonly PriorityLevelInfo[] = [
  { level: 'high', value: 1, label: 'High' },
  { level: 'medium', value: 5, label: 'Medium' },
  { level: 'low', value: 9, label: 'Low' },
  { level: 'none', value: 0, label: 'None' },
];

export function priorityLevel(priority: number | null | undefined): PriorityLevel {
  if (priority === null || priority === undefined || !Number.isInteger(priority)) return 'none';
  if (priority >= 1 && priority <= 4) return 'high';
  if (priority === 5) return 'medium';
  if (priority >= 6 && priority <= 9) return 'low';
  return 'none';
}

/** The text colour class of a level (the theme's priority colours; muted for none). */
export const priorityTextClass: Record<PriorityLevel, string> = {
  high: 'text-priority-high',
  medium: 'text-priority-medium',
  low: 'text-priority-low',
  none: 'text-muted-foreground',
};
