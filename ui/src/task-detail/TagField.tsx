// The tags: badges with remove buttons and a field where Enter, "," or leaving adds the typed tags;
// Backspace in the empty field removes the last one.
import { useState } from 'react';
import { Tag, X } from 'lucide-react';
import { Badge } from '@/components/ui/badge';
import { addTags } from '@/logic/detail-rules';
import { DetailRow } from './DetailRow';
import { useTaskReset } from './shown-task';

export function TagField({ tags, disabled, onChange }: { tags: string[]; disabled: boolean; onChange(tags: string[]): void }) {
  const [text, setText] = useState('');
  useTaskReset(() => setText(''));
  const take = () => {
    const next = addTags(tags, text);
    setText('');
    if (next !== null) onChange(next);
  };
  return (
    <DetailRow icon={Tag}>
      {tags.map((tag) => (
        <Badge key={tag} variant="secondary" data-slot="tag-badge">
          {tag}
          {!disabled && (
            <button type="button" aria-label={`Remove tag ${tag}`} className="rounded-sm hover:text-foreground" onClick={() => onChange(tags.filter((t) => t !== tag))}>
              <X className="size-3" />
            </button>
          )}
        </Badge>
      ))}
      <input
        aria-label="Tags"
        placeholder={tags.length === 0 ? 'Add tags' : undefined}
        disabled={disabled}
        value={text}
        className="h-8 min-w-16 flex-1 rounded-sm bg-transparent px-1 text-sm placeholder:text-muted-foreground"
        onChange={(e) => setText(e.target.value)}
        onBlur={take}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ',') {
            e.preventDefault();
            take();
          } else if (e.key === 'Backspace' && text === '' && tags.length > 0) {
            e.preventDefault();
            onChange(tags.slice(0, -1));
          }
        }}
      />
    </DetailRow>
  );
}
