import { describe, expect, it } from 'vitest';
import { installed, outcome } from './test-support';

// A chunk as the shell hands it over: deliverAnswerChunk(id, key, index, count, text).
type Chunk = [id: number, key: string, index: number, count: number, text: string];

const whole: Chunk[] = [
  [4, 'tasks', 0, 3, '{"tasks":[],"revision":9}'],
  [4, 'tasks', 1, 3, '[{"uid":"a"},{"uid":"b"}]'],
  [4, 'tasks', 2, 3, '[{"uid":"c"}]'],
];
const answer = { tasks: [{ uid: 'a' }, { uid: 'b' }, { uid: 'c' }], revision: 9 };
const broken = { error: 'The answer of tasks:list did not arrive whole' };

/** Makes the call tasks:list, hands over `before`, replies with delivery 4, hands over `after`. */
async function chunkedCall(before: Chunk[], after: Chunk[] = []) {
  const { bridge, channel } = installed();
  const call = bridge.invoke('tasks:list', {});
  for (const chunk of before) bridge.deliverAnswerChunk(...chunk);
  channel.posted[0]!.reply(4);
  const early = await outcome(call);
  for (const chunk of after) bridge.deliverAnswerChunk(...chunk);
  return { early, late: await outcome(call) };
}

describe('a large answer', () => {
  it('is put together from its chunks that came ahead of the reply', async () => {
    expect(await chunkedCall(whole)).toEqual({ early: { value: answer }, late: { value: answer } });
  });

  it('waits for the chunks the reply came ahead of, and settles at the last', async () => {
    expect(await chunkedCall(whole.slice(0, 2), whole.slice(2))).toEqual({ early: 'pending', late: { value: answer } });
  });

  it.each<[string, Chunk[]]>([
    ['a chunk left out', [whole[0]!, whole[2]!]],
    ['a chunk repeated', [whole[0]!, whole[1]!, whole[1]!, whole[2]!]],
    ['a count that changes', [whole[0]!, [4, 'tasks', 1, 4, '[]'], whole[2]!]],
    ['a count below two', [[4, 'tasks', 0, 1, '{"tasks":[]}']]],
    ['a head that is not JSON', [[4, 'tasks', 0, 3, '{"tasks":['], ...whole.slice(1)]],
    ['a head whose member is not empty', [[4, 'tasks', 0, 3, '{"tasks":[1]}'], ...whole.slice(1)]],
    ['a head without the member', [[4, 'items', 0, 3, '{"tasks":[]}'], ...whole.slice(1)]],
    ['a head that is no object', [[4, 'tasks', 0, 3, '[]'], ...whole.slice(1)]],
    ['elements that are not an array', [whole[0]!, [4, 'tasks', 1, 3, '{"uid":"a"}'], whole[2]!]],
    ['elements that are not JSON', [whole[0]!, [4, 'tasks', 1, 3, '[{"uid":'], whole[2]!]],
  ])('is refused whole with %s', async (_name, chunks) => {
    expect((await chunkedCall(chunks)).late).toEqual(broken);
  });

  it('is refused at the chunk out of turn, without waiting for the rest', async () => {
    expect(await chunkedCall([], [whole[1]!])).toEqual({ early: 'pending', late: broken });
  });

  it('takes no chunks of another delivery', async () => {
    const other: Chunk[] = whole.map(([, ...rest]) => [5, ...rest]);
    expect((await chunkedCall([other[0]!, ...whole, other[1]!])).late).toEqual({ value: answer });
  });
});
