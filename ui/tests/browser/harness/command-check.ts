// The native bridge's reading of a call, made from the command table's description
// (src/bridge/command-bindings.generated.ts): an unknown command, a window it is closed to, a
// required argument left out and an argument of the wrong JSON type are refused with the native
// texts, in the order the native side reads the arguments. What lies inside a record argument is
// for the store's handlers.
import {
  argumentTypes,
  commandNotFoundMessage,
  commands,
  invalidArgumentMessage,
  missingArgumentMessage,
  notAllowedMessage,
  type ArgumentType,
  type CommandName,
} from '../../../src/bridge/command-bindings.generated';
import { invalidType, Refusal, type Args } from './args';

const isMap = (value: unknown) => value !== null && typeof value === 'object' && !Array.isArray(value);

/** An unsigned integer reader: the refusal's description, or null when it takes the value. */
function unsigned(max: number) {
  return (value: unknown, expected: string): string | null => {
    if (typeof value !== 'number' || !Number.isInteger(value)) return invalidType(value, expected);
    return value < 0 || value > max ? `invalid value: integer \`${value}\`, expected ${expected}` : null;
  };
}

function ofType(test: (value: unknown) => boolean) {
  return (value: unknown, expected: string): string | null => (test(value) ? null : invalidType(value, expected));
}

/** Each argument type's reader at the top of its value: the refusal's description, or null. */
const readers: Record<ArgumentType, (value: unknown, expected: string) => string | null> = {
  text: ofType((v) => typeof v === 'string'),
  nullableText: ofType((v) => typeof v === 'string'),
  boolean: ofType((v) => typeof v === 'boolean'),
  unsigned64: unsigned(2 ** 64 - 1),
  nullableUnsigned32: unsigned(2 ** 32 - 1),
  textList: (value, expected) => {
    if (!Array.isArray(value)) return invalidType(value, expected);
    const stray = value.find((item) => typeof item !== 'string');
    return stray === undefined ? null : invalidType(stray, argumentTypes.text.expected);
  },
  connectArgs: ofType(isMap),
  newTask: ofType(isMap),
  taskPatch: ofType(isMap),
  taskUpdates: ofType(Array.isArray),
  resolution: ofType(isMap),
  settingsPatch: ofType(isMap),
};

export function isCommandName(name: string): name is CommandName {
  return Object.hasOwn(commands, name);
}

/**
 * Refuses the call of the window `label` as the native bridge would before its body runs; returns
 * the command's name.
 */
export function checkCall(name: string, args: Args, label: string): CommandName {
  if (!isCommandName(name)) throw new Refusal(commandNotFoundMessage(name));
  const windows: readonly string[] = commands[name].windows;
  if (!windows.includes(label)) throw new Refusal(notAllowedMessage(name, label));
  for (const { key, type, required } of commands[name].arguments) {
    const value = args[key];
    if (value === undefined || (value === null && !required)) {
      if (required) throw new Refusal(missingArgumentMessage(name, key));
      continue;
    }
    const refusal = readers[type](value, argumentTypes[type].expected);
    if (refusal !== null) throw new Refusal(invalidArgumentMessage(name, key, refusal));
  }
  return name;
}
