// Month calendar (react-day-picker): weeks from Monday, English names, the theme's colours.
import type { ComponentProps } from 'react';
import { DayPicker, getDefaultClassNames } from 'react-day-picker';
import { enUS } from 'react-day-picker/locale';
import { ChevronLeftIcon, ChevronRightIcon } from 'lucide-react';
import { cn } from '@/lib/cn';
import { buttonVariants } from './button';

export function Calendar({ className, classNames, ...props }: ComponentProps<typeof DayPicker>) {
  const defaults = getDefaultClassNames();
  return (
    <DayPicker
      data-slot="calendar"
      locale={enUS}
      weekStartsOn={1}
      showOutsideDays
      className={cn('p-2 [--cell-size:--spacing(8)]', className)}
      classNames={{
        root: cn('w-fit', defaults.root),
        months: cn('relative flex flex-col gap-4', defaults.months),
        month: cn('flex w-full flex-col gap-3', defaults.month),
        nav: cn('absolute inset-x-0 top-0 flex w-full items-center justify-between', defaults.nav),
        button_previous: cn(buttonVariants({ variant: 'ghost', size: 'icon-sm' }), defaults.button_previous),
        button_next: cn(buttonVariants({ variant: 'ghost', size: 'icon-sm' }), defaults.button_next),
        month_caption: cn('flex h-8 items-center justify-center text-sm font-medium', defaults.month_caption),
        weekdays: cn('flex', defaults.weekdays),
        weekday: cn('w-(--cell-size) text-[0.8rem] font-normal text-muted-foreground select-none', defaults.weekday),
        week: cn('mt-1 flex w-full', defaults.week),
        day: cn('size-(--cell-size) p-0 text-center text-sm', defaults.day),
        day_button: cn(
          buttonVariants({ variant: 'ghost' }),
          'size-(--cell-size) p-0 font-normal',
          defaults.day_button,
        ),
        selected: cn('[&>button]:bg-primary [&>button]:text-primary-foreground [&>button]:hover:bg-primary/90', defaults.selected),
        today: cn('rounded-md bg-accent text-accent-foreground', defaults.today),
        outside: cn('text-muted-foreground opacity-60', defaults.outside),
        disabled: cn('text-muted-foreground opacity-50', defaults.disabled),
        hidden: cn('invisible', defaults.hidden),
        ...classNames,
      }}
      components={{
        Chevron: ({ orientation, className: chevronClass }) =>
          orientation === 'left' ? <ChevronLeftIcon className={cn('size-4', chevronClass)} /> : <ChevronRightIcon className={cn('size-4', chevronClass)} />,
      }}
      {...props}
    />
  );
}
