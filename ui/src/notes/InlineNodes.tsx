// Inline nodes of the notes as React elements (never as markup text).
import type { MouseEvent, PointerEvent } from 'react';
import type { InlineNode } from '@/logic/notes-inline';
import { openLink } from './open-link';

const stop = (event: PointerEvent | MouseEvent) => event.stopPropagation();

export function InlineNodes({ nodes }: { nodes: readonly InlineNode[] }) {
  return nodes.map((node, i) => {
    switch (node.type) {
      case 'text':
        return <span key={i}>{node.text}</span>;
      case 'code':
        return (
          <code key={i} className="rounded bg-muted px-1 py-0.5 font-mono text-[0.85em]">
            {node.text}
          </code>
        );
      case 'strong':
        return (
          <strong key={i} className="font-semibold">
            <InlineNodes nodes={node.children} />
          </strong>
        );
      case 'em':
        return (
          <em key={i}>
            <InlineNodes nodes={node.children} />
          </em>
        );
      case 'del':
        return (
          <del key={i} className="text-muted-foreground">
            <InlineNodes nodes={node.children} />
          </del>
        );
      case 'link':
        return (
          <a
            key={i}
            href={node.href}
            title={node.href}
            rel="noopener noreferrer"
            className="text-primary underline underline-offset-2"
            onPointerDown={stop}
            onClick={(event) => {
              event.preventDefault();
              event.stopPropagation();
              openLink(node.href);
            }}
          >
            <InlineNodes nodes={node.children} />
          </a>
        );
    }
  });
}
