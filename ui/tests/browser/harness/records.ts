// A record argument read as the native readers read it, from the keys its field list declares
// (argumentRecords, generated with the page's types): only those keys are taken, a required one
// left out refuses the call, and a null counts as left out where the record takes no null.
import { argumentRecords, invalidArgumentMessage, type ArgumentRecord } from '../../../src/bridge/command-bindings.generated';
import { Refusal, type Args } from './args';

/** The declared keys of `record` that `value` gives, in the order of its field list. */
export function readRecord(record: ArgumentRecord, value: Args, command: string, key: string): Args {
  const read: Args = {};
  for (const [name, { required, nullable }] of Object.entries(argumentRecords[record])) {
    const given = value[name];
    if (given === undefined || (given === null && !nullable)) {
      if (required) throw new Refusal(invalidArgumentMessage(command, key, `missing field \`${name}\``));
      continue;
    }
    read[name] = given;
  }
  return read;
}

/** Runs the handler of each key `read` holds; a declared key without a handler is a fault of the fake. */
export function applyFields<H extends Record<string, (value: unknown) => void>>(record: ArgumentRecord, read: Args, handlers: H): void {
  for (const name of Object.keys(argumentRecords[record])) {
    if (!(name in read)) continue;
    const handler = (handlers as Record<string, ((value: unknown) => void) | undefined>)[name];
    if (!handler) throw new Error(`the fake reads no ${record}.${name}: give it a handler`);
    handler(read[name]);
  }
}
