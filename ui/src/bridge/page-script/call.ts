// A call to the shell: the arguments' JSON text and the key go over the channel; the promise
// resolves with the parsed answer or rejects with the error text, a string. An answer may come with
// the events the shell sent before it, as an array: the answer's JSON text, then each event's name
// and payload text; they are delivered in their order first, in the same task.
import type { QuorvelShell } from '../shell';
import type { Captured } from './captured';

export type Call = (name: unknown, args: unknown) => Promise<unknown>;

export function createCall(captured: Captured, key: string, deliver: QuorvelShell['deliver']): Call {
  const { post, stringify, parse, Answer, text } = captured;
  const errorText = (error: unknown): string =>
    error !== null && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string'
      ? (error as { message: string }).message
      : text(error);

  return (name, args) => {
    let json: string | undefined;
    try {
      json = stringify(args === undefined || args === null ? {} : args);
    } catch (error) {
      return Answer.reject(errorText(error));
    }
    if (typeof json !== 'string') return Answer.reject(`the arguments of ${text(name)} are not JSON`);
    return post([text(name), json, key]).then(
      (result) => {
        if (typeof result === 'string') return parse(result);
        const parts = result as string[];
        for (let i = 1; i + 1 < parts.length; i += 2) deliver(parts[i], parts[i + 1]);
        return parse(parts[0]);
      },
      (error: unknown) => {
        throw errorText(error);
      },
    );
  };
}
