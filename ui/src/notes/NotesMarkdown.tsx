// The notes rendered from their markdown; parsed again only when the text changes.
import { Fragment, useMemo } from 'react';
import { parseNotes } from '@/logic/notes-markdown';
import { InlineNodes } from './InlineNodes';
import { NotesList } from './NotesList';

export interface NotesMarkdownProps {
  source: string;
  /** Called with a ticked box's line; without it the boxes are disabled. */
  onToggle?: (line: number) => void;
  readOnly?: boolean;
}

function Lines({ lines }: { lines: Parameters<typeof InlineNodes>[0]['nodes'][] }) {
  return lines.map((line, i) => (
    <Fragment key={i}>
      {i > 0 && <br />}
      <InlineNodes nodes={line} />
    </Fragment>
  ));
}

export function NotesMarkdown({ source, onToggle, readOnly = false }: NotesMarkdownProps) {
  const blocks = useMemo(() => parseNotes(source), [source]);
  return (
    <div data-slot="notes-markdown" className="space-y-2 text-sm break-words">
      {blocks.map((block, i) => {
        switch (block.type) {
          case 'heading':
            return (
              <p key={i} className={block.level < 3 ? 'text-base font-bold' : 'text-sm font-bold'}>
                <InlineNodes nodes={block.children} />
              </p>
            );
          case 'paragraph':
            return (
              <p key={i}>
                <Lines lines={block.lines} />
              </p>
            );
          case 'quote':
            return (
              <blockquote key={i} className="border-l-2 pl-3 text-muted-foreground">
                <Lines lines={block.lines} />
              </blockquote>
            );
          case 'code':
            return (
              <pre key={i} className="overflow-x-auto rounded bg-muted p-2 font-mono text-xs">
                {block.text}
              </pre>
            );
          case 'rule':
            return <hr key={i} className="border-border" />;
          case 'list':
            return <NotesList key={i} list={block} onToggle={onToggle} readOnly={readOnly} />;
        }
      })}
    </div>
  );
}
