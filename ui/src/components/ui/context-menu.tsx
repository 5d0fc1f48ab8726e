// Context menu: actions opened with the secondary button or the menu key.
import type { ComponentProps } from 'react';
import { ContextMenu as Menu } from 'radix-ui';
import { CheckIcon, ChevronRightIcon } from 'lucide-react';
import { cn } from '@/lib/cn';
import { menuContentClass, menuItemClass, menuSeparatorClass, menuShortcutClass, menuSubTriggerClass } from './menu-styles';

export function ContextMenu(props: ComponentProps<typeof Menu.Root>) {
  return <Menu.Root data-slot="context-menu" {...props} />;
}

export function ContextMenuTrigger(props: ComponentProps<typeof Menu.Trigger>) {
  return <Menu.Trigger data-slot="context-menu-trigger" {...props} />;
}

export function ContextMenuContent({ className, ...props }: ComponentProps<typeof Menu.Content>) {
  return (
    <Menu.Portal>
      <Menu.Content data-slot="context-menu-content" className={cn(menuContentClass, 'max-h-(--radix-context-menu-content-available-height)', className)} {...props} />
    </Menu.Portal>
  );
}

export function ContextMenuItem({
  className,
  inset,
  variant = 'default',
  ...props
}: ComponentProps<typeof Menu.Item> & { inset?: boolean; variant?: 'default' | 'destructive' }) {
  return <Menu.Item data-slot="context-menu-item" data-inset={inset} data-variant={variant} className={cn(menuItemClass, className)} {...props} />;
}

export function ContextMenuCheckboxItem({ className, children, ...props }: ComponentProps<typeof Menu.CheckboxItem>) {
  return (
    <Menu.CheckboxItem data-slot="context-menu-checkbox-item" className={cn(menuItemClass, 'pl-8', className)} {...props}>
      <span className="pointer-events-none absolute left-2 flex size-3.5 items-center justify-center">
        <Menu.ItemIndicator>
          <CheckIcon className="size-4" />
        </Menu.ItemIndicator>
      </span>
      {children}
    </Menu.CheckboxItem>
  );
}

export function ContextMenuSeparator({ className, ...props }: ComponentProps<typeof Menu.Separator>) {
  return <Menu.Separator data-slot="context-menu-separator" className={cn(menuSeparatorClass, className)} {...props} />;
}

export function ContextMenuShortcut({ className, ...props }: ComponentProps<'span'>) {
  return <span data-slot="context-menu-shortcut" className={cn(menuShortcutClass, className)} {...props} />;
}

export function ContextMenuSub(props: ComponentProps<typeof Menu.Sub>) {
  return <Menu.Sub data-slot="context-menu-sub" {...props} />;
}

export function ContextMenuSubTrigger({ className, inset, children, ...props }: ComponentProps<typeof Menu.SubTrigger> & { inset?: boolean }) {
  return (
    <Menu.SubTrigger data-slot="context-menu-sub-trigger" data-inset={inset} className={cn(menuSubTriggerClass, className)} {...props}>
      {children}
      <ChevronRightIcon className="ml-auto size-4" />
    </Menu.SubTrigger>
  );
}

export function ContextMenuSubContent({ className, ...props }: ComponentProps<typeof Menu.SubContent>) {
  return (
    <Menu.Portal>
      <Menu.SubContent data-slot="context-menu-sub-content" className={cn(menuContentClass, 'max-h-(--radix-context-menu-content-available-height)', className)} {...props} />
    </Menu.Portal>
  );
}
