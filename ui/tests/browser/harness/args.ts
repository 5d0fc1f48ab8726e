// Typed reading of a call's arguments (or of a record inside one) for the fake store's handlers: a
// missing or mistyped key refuses the call with the native bridge's texts. The arguments a command
// declares are checked before its handler runs (command-check.ts).
import { invalidArgumentMessage, missingArgumentMessage } from '../../../src/bridge/command-bindings.generated';

export type Args = Record<string, unknown>;

/** How the native readers name a JSON value in a refusal: `string "x"`, integer `5`, map, ... */
export function describeValue(value: unknown): string {
  if (value === null || value === undefined) return 'null';
  if (typeof value === 'boolean') return `boolean \`${value}\``;
  if (typeof value === 'number') return Number.isInteger(value) ? `integer \`${value}\`` : `floating point \`${value}\``;
  if (typeof value === 'string') return `string ${JSON.stringify(value)}`;
  if (Array.isArray(value)) return 'sequence';
  return 'map';
}

/** "invalid type: {value}, expected {expected}", as the native readers write it. */
export function invalidType(value: unknown, expected: string): string {
  return `invalid type: ${describeValue(value)}, expected ${expected}`;
}

/** A refusal: the text the page receives as the rejection. */
export class Refusal extends Error {}

export class ArgReader {
  constructor(
    private readonly command: string,
    private readonly args: Args,
  ) {}

  private value(key: string, optional: boolean): unknown {
    if (!(key in this.args) || this.args[key] === undefined) {
      if (optional) return null;
      throw new Refusal(missingArgumentMessage(this.command, key));
    }
    return this.args[key];
  }

  private wrong(key: string, expected: string): never {
    throw new Refusal(invalidArgumentMessage(this.command, key, invalidType(this.args[key], expected)));
  }

  text(key: string): string {
    const v = this.value(key, false);
    return typeof v === 'string' ? v : this.wrong(key, 'a string');
  }

  textOrNull(key: string): string | null {
    const v = this.value(key, true);
    return v === null || typeof v === 'string' ? v : this.wrong(key, 'a string or null');
  }

  bool(key: string): boolean {
    const v = this.value(key, false);
    return typeof v === 'boolean' ? v : this.wrong(key, 'a boolean');
  }

  uint(key: string): number {
    const v = this.value(key, false);
    return typeof v === 'number' && Number.isInteger(v) && v >= 0 ? v : this.wrong(key, 'an unsigned integer');
  }

  uintOrNull(key: string): number | null {
    const v = this.value(key, true);
    return v === null || (typeof v === 'number' && Number.isInteger(v) && v >= 0) ? v : this.wrong(key, 'an unsigned integer or null');
  }

  texts(key: string): string[] {
    const v = this.value(key, false);
    return Array.isArray(v) && v.every((x) => typeof x === 'string') ? v : this.wrong(key, 'a list of strings');
  }

  object(key: string): Args {
    const v = this.value(key, false);
    return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Args) : this.wrong(key, 'an object');
  }

  list(key: string): unknown[] {
    const v = this.value(key, false);
    return Array.isArray(v) ? v : this.wrong(key, 'a list');
  }
}
