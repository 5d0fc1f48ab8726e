// A call to the shell: the arguments' JSON text and the key go over the channel; the promise
// resolves with the parsed answer or rejects with the error text, a string.
import type { Captured } from './captured';

export type Call = (name: unknown, args: unknown) => Promise<unknown>;

export function createCall(captured: Captured, key: string): Call {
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
      (result) => parse(result as string),
      (error: unknown) => {
        throw errorText(error);
      },
    );
  };
}
