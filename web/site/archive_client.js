// The page's side of the archive worker (archive_worker.js): each call is a
// promise of the worker's answer.  Ending the worker cancels what it is
// doing; calls still waiting then fail with `Superseded`.  The page's
// `data-pending` counts the calls not yet answered, for whoever waits on
// the page to settle.
export class Superseded extends Error {}

export class WorkerStopped extends Error {}

export class ArchiveClient {
  constructor() {
    this.pending = new Map();
    this.next = 0;
    this.start();
  }

  start() {
    this.worker = new Worker(new URL('./archive_worker.js', import.meta.url), { type: 'module' });
    this.worker.onmessage = ({ data }) => this.answer(data);
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.failAll(() => new WorkerStopped(event.message || 'the archive worker could not start'));
    };
  }

  // Ends the worker and whatever it was doing, and starts a fresh one.
  restart() {
    this.worker.terminate();
    this.failAll(() => new Superseded());
    this.start();
  }

  busy() { return this.pending.size > 0; }

  call(op, args) {
    const id = ++this.next;
    const promise = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
    this.worker.postMessage({ id, op, args });
    this.count();
    return promise;
  }

  answer({ id, result, error, stopped }) {
    const waiting = this.pending.get(id);
    if (!waiting) return;
    this.pending.delete(id);
    this.count();
    if (error === undefined) waiting.resolve(result);
    else waiting.reject(stopped ? new WebAssembly.RuntimeError(error) : new Error(error));
  }

  failAll(makeError) {
    const waiting = [...this.pending.values()];
    this.pending.clear();
    this.count();
    for (const { reject } of waiting) reject(makeError());
  }

  count() { document.body.dataset.pending = String(this.pending.size); }
}
