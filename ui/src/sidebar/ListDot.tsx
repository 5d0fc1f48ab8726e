// A list's colour dot (the muted text colour for a list without one).
export function ListDot({ color }: { color: string | null }) {
  return <span aria-hidden className="size-2.5 shrink-0 rounded-full" style={{ backgroundColor: color ?? 'var(--muted-foreground)' }} />;
}
