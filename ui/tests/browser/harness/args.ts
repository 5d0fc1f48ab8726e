// Argument reading as the native command bridge does it: a missing or mistyped key refuses the call.

export type Args = Record<string, unknown>;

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
      throw new Refusal(`invalid args \`${key}\` for command \`${this.command}\`: command ${this.command} missing required key ${key}`);
    }
    return this.args[key];
  }

  private wrong(key: string, expected: string): never {
    throw new Refusal(`invalid args \`${key}\` for command \`${this.command}\`: invalid type, expected ${expected}`);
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
