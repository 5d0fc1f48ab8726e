// What the main window shows when its first state could not be loaded: the message alone.
export function InitFailure({ message }: { message: string }) {
  return (
    <div data-frame="init-failure" className="flex h-full items-center justify-center p-8 text-center text-destructive">
      <p>{message}</p>
    </div>
  );
}
