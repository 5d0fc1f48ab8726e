// In-page toasts: the error toast every screen uses for a failed command.
import { toast } from 'sonner';

/** The toasts library's error style with the message (a native error text, unchanged) and its default duration. */
export function showErrorToast(message: string): void {
  toast.error(message);
}
