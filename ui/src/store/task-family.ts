// A list's tasks by UID and by parent, made once per task map: the detail pane reads its task's
// parent and subtasks at every change of the store (each step of the selection, each search
// keystroke), and a pass over thousands of tasks each time cost more than the pane itself.
import type { Task } from '@/bridge/records';
import { taskValues } from './task-values';

interface Family {
  byUid: Map<string, Task>;
  children: Map<string, Task[]>;
}

const families = new WeakMap<Readonly<Record<string, Task>>, Family>();
const NONE: readonly Task[] = [];

/** A UID within its list: a task's parent is looked for in its own list only. */
const inList = (listId: string, uid: string) => `${listId}\n${uid}`;

function familyOf(tasks: Readonly<Record<string, Task>>): Family {
  let family = families.get(tasks);
  if (family === undefined) {
    family = { byUid: new Map(), children: new Map() };
    for (const task of taskValues(tasks)) {
      const own = inList(task.listId, task.uid);
      if (!family.byUid.has(own)) family.byUid.set(own, task);
      if (task.parentUid === null) continue;
      const parent = inList(task.listId, task.parentUid);
      const siblings = family.children.get(parent);
      if (siblings) siblings.push(task);
      else family.children.set(parent, [task]);
    }
    families.set(tasks, family);
  }
  return family;
}

/** The first task of the list with the UID (in the map's order), or undefined. */
export function taskByUid(tasks: Readonly<Record<string, Task>>, listId: string, uid: string): Task | undefined {
  return familyOf(tasks).byUid.get(inList(listId, uid));
}

/** The list's tasks whose parent is the UID, in the map's order: the same array for the same map (never change it). */
export function childrenOf(tasks: Readonly<Record<string, Task>>, listId: string, uid: string): readonly Task[] {
  return familyOf(tasks).children.get(inList(listId, uid)) ?? NONE;
}
