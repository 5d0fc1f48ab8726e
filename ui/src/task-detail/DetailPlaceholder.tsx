// The detail pane's place on wide windows while no task is selected: the pane's column stays, so
// that opening or closing the pane moves nothing in the list or its header.
export function DetailPlaceholder() {
  return (
    <aside
      data-slot="task-detail-placeholder"
      className="flex h-full w-[360px] shrink-0 flex-col items-center justify-center gap-1 border-l bg-background px-8 text-center"
    >
      <p className="text-sm font-medium text-muted-foreground">No task selected</p>
      <p className="text-xs text-muted-foreground">Select a task to see and change its details.</p>
    </aside>
  );
}
