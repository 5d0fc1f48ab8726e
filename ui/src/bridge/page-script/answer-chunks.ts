// Large answers, which come in chunks (deliverAnswerChunk) ahead of their call's reply. Each chunk
// is parsed as it comes; the reply is then the number of that delivery instead of the answer's
// JSON text. The call settles once it holds both; a chunk out of turn breaks its answer and
// rejects the call.
import type { Captured } from './captured';

export interface AnswerChunks {
  /** Takes chunk `index` of `count` of delivery `id`: the head (index 0) or elements of its member `key`. */
  take(id: number, key: string, index: number, count: number, chunkText: string): void;
  /** The answer of the call `name` whose reply named delivery `id`. */
  wait(name: string, id: number): Promise<unknown>;
}

interface Answer {
  next: number;
  count: number;
  payload: unknown;
  list: unknown[] | undefined;
  broken: boolean;
  settle: ((done: Answer) => void) | undefined;
}

export function createAnswerChunks({ parse, isArray, Answer }: Captured): AnswerChunks {
  const answers = new Map<number, Answer>();

  const answerOf = (id: number): Answer => {
    let answer = answers.get(id);
    if (!answer) {
      answer = { next: 0, count: 0, payload: undefined, list: undefined, broken: false, settle: undefined };
      answers.set(id, answer);
    }
    return answer;
  };

  const settleAnswer = (id: number, answer: Answer): void => {
    if (!answer.settle || (!answer.broken && (answer.next === 0 || answer.next !== answer.count))) return;
    answers.delete(id);
    answer.settle(answer);
  };

  // Adds the chunk to the answer; false when it is out of turn or not what its place holds.
  const read = (answer: Answer, key: string, index: number, count: number, chunkText: string): boolean => {
    if (index !== answer.next || count < 2 || (index > 0 && count !== answer.count)) return false;
    if (index === 0) {
      const payload = parse(chunkText);
      const list = payload !== null && typeof payload === 'object' ? (payload as Record<string, unknown>)[key] : undefined;
      if (!isArray(list) || list.length !== 0) return false;
      answer.payload = payload;
      answer.list = list;
      answer.count = count;
    } else {
      const elements = parse(chunkText);
      const list = answer.list;
      if (!isArray(elements) || !list) return false;
      // Indexed, not push: the page may have replaced Array.prototype.push.
      for (let i = 0; i < elements.length; i += 1) list[list.length] = elements[i];
    }
    answer.next += 1;
    return true;
  };

  const take = (id: number, key: string, index: number, count: number, chunkText: string): void => {
    const answer = answerOf(id);
    if (answer.broken) return;
    let whole: boolean;
    try {
      whole = read(answer, key, index, count, chunkText);
    } catch {
      whole = false;
    }
    if (!whole) {
      answer.broken = true;
      answer.payload = undefined;
      answer.list = undefined;
    }
    settleAnswer(id, answer);
  };

  const wait = (name: string, id: number): Promise<unknown> =>
    new Answer((resolve, reject) => {
      // Chunks of an earlier delivery whose reply never came (its page had gone) are dropped.
      for (const [earlier, answer] of answers) if (earlier < id && !answer.settle) answers.delete(earlier);
      const answer = answerOf(id);
      answer.settle = (done) => (done.broken ? reject(`The answer of ${name} did not arrive whole`) : resolve(done.payload));
      settleAnswer(id, answer);
    });

  return { take, wait };
}
