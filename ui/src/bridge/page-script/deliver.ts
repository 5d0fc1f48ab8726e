// The shell's way in for events: it hands each event to the page as a DOM event on window,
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
