// The automatic reminder choices: the settings' `defaultReminder` (seconds relative to the due
// time) with the words the screens show for it.

export interface AutomaticReminderChoice {
  value: string;
  label: string;
  offset: number | null;
}

export const automaticReminderChoices: readonly AutomaticReminderChoice[] = [
  { value: 'off', label: 'No automatic reminder', offset: null },
  { value: '0', label: 'At the due time', offset: 0 },
  { value: '-300', label: '5 minutes before', offset: -300 },
  { value: '-900', label: '15 minutes before', offset: -900 },
  { value: '-1800', label: '30 minutes before', offset: -1800 },
  { value: '-3600', label: '1 hour before', offset: -3600 },
];
