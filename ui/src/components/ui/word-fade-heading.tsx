// A heading whose words fade in one after another (the sign-in screen's welcome).
import type { ComponentProps } from 'react';
import { m } from 'motion/react';
import { cn } from '@/lib/cn';

export function WordFadeHeading({ text, className, ...props }: { text: string } & Omit<ComponentProps<'h1'>, 'children'>) {
  const words = text.split(' ');
  return (
    <h1 data-slot="word-fade-heading" aria-label={text} className={cn('text-2xl font-semibold tracking-tight', className)} {...props}>
      {words.map((word, i) => (
        <m.span
          key={`${i}-${word}`}
          aria-hidden
          className="inline-block"
          initial={{ opacity: 0, y: 6, filter: 'blur(4px)' }}
          animate={{ opacity: 1, y: 0, filter: 'blur(0px)' }}
          transition={{ duration: 0.4, delay: i * 0.08, ease: [0.22, 1, 0.36, 1] }}
        >
          {word}
          {i < words.length - 1 ? '\u00a0' : ''}
        </m.span>
      ))}
    </h1>
  );
}
