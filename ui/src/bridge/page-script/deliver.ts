// The shell's ways in for events: each hands its event to the page as a DOM event on window,
// synchronously.
import { DELIVER_EVENT, type DeliveredEvent, type QuorvelShell } from '../shell';
import type { Captured } from './captured';

/** An event with its payload as JSON text; text that is not JSON is dropped. */
export function createDeliver({ parse, dispatch, DeliverEvent }: Captured): QuorvelShell['deliver'] {
  return (event, payloadJsonText) => {
    let payload: unknown;
    try {
      payload = parse(payloadJsonText);
    } catch {
      return;
    }
    dispatch(new DeliverEvent<DeliveredEvent>(DELIVER_EVENT, { detail: { event, payload } }));
  };
}

/** One chunk of a large event, as its text: the page parses it when its turn comes. */
export function createDeliverChunk({ text, dispatch, DeliverEvent }: Captured): QuorvelShell['deliverChunk'] {
  return (event, key, id, index, count, chunkText) => {
    const chunk = { key: text(key), id: Number(id), index: Number(index), count: Number(count), text: text(chunkText) };
    dispatch(new DeliverEvent<DeliveredEvent>(DELIVER_EVENT, { detail: { event: text(event), chunk } }));
  };
}
