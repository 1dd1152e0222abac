// The export buttons: each runs one export in a Web Worker (export_worker.js)
// with a progress bar and Cancel, and offers the result as a download: the
// selected frame as one file, a block or the whole archive as one ZIP of the
// files tessaron-export would write.  Formats that write a block's frames
// together (sheets, GIF animations) have no export of one frame.  A worker is
// started with the archive as soon as it is open, so that pressing Export
// does not wait for the module to start; each export has a fresh one.
import { Offer, showLines } from './offers.js';

const $ = (id) => document.getElementById(id);

export class ExportPanel {
  // `explorer` tells what is open and selected; `say(text, failed)` shows a
  // message, a failure in red; `formats` are the choices the core offers
  // ({format, transparent, caption, wholeBlocks}), in their order.
  constructor(explorer, say, formats) {
    this.explorer = explorer;
    this.say = say;
    this.formats = new Map();  // by the value of its option
    for (const choice of formats) {
      const value = choice.transparent ? `${choice.format}-transparent` : choice.format;
      this.formats.set(value, choice);
      $('format').add(new Option(choice.caption, value));
    }
    this.worker = null;   // the running export's
    this.standby = null;  // {file, worker, failed}: started with the open archive, for the next export
    this.download = new Offer($('download'));
    $('export-frame').addEventListener('click', () => this.exportSelection('frame'));
    $('export-block').addEventListener('click', () => this.exportSelection('block'));
    $('export-all').addEventListener('click', () => this.exportSelection('all'));
    $('export-cancel').addEventListener('click', () => this.cancel());
    $('format').addEventListener('change', () => this.update());
  }

  // Enables the buttons that have something to export, and the delay for
  // the formats whose frames are timed.
  update() {
    const { file, block, frameRow } = this.explorer.selection();
    const busy = this.worker !== null;
    if (!busy) this.keepReady();
    const { wholeBlocks, timed } = this.choice();
    $('export-all').disabled = busy || !file;
    $('export-block').disabled = busy || block < 0;
    $('export-frame').disabled = busy || frameRow < 0 || wholeBlocks;
    $('delay').disabled = !timed;
  }

  // The chosen format: {format, transparent, caption, wholeBlocks, timed}.
  choice() { return this.formats.get($('format').value); }

  request(scope) {
    const { block, frameRow } = this.explorer.selection();
    const { format, transparent, timed } = this.choice();
    return {
      format,
      transparent,
      delayMs: timed ? $('delay').valueAsNumber : undefined,
      showTiny: this.explorer.showTiny,
      block: scope === 'all' ? -1 : block,
      frame: scope === 'frame' ? this.explorer.frameNumber(frameRow) : -1,
    };
  }

  zipName(scope) {
    const { file, block } = this.explorer.selection();
    const stem = file.name.replace(/\.[^.]*$/, '') || 'archive';
    if (scope === 'all') return `${stem}.zip`;
    return `${stem}_${this.explorer.blockFileLabel(block)}.zip`;
  }

  // Starts a worker with the open archive unless one is ready for it.
  keepReady() {
    const { file, name } = this.explorer.selection();
    if (this.standby && this.standby.file === file) return;
    if (this.standby) this.standby.worker.terminate();
    this.standby = null;
    if (!file) return;
    const standby = { file, worker: new Worker(new URL('./export_worker.js', import.meta.url), { type: 'module' }) };
    const { worker } = standby;
    worker.onmessage = ({ data }) => {
      if (worker !== this.worker) return;
      if (data.progress) this.showProgress(...data.progress);
      if (data.packing) $('export-count').textContent = 'packing the ZIP file';
      if (data.done) this.finish(data.done);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      standby.failed = `the export failed: ${event.message || 'its worker stopped'}`;
      if (worker === this.worker) this.finish({ problem: standby.failed });
    };
    worker.postMessage({ prepare: { file, name } });
    this.standby = standby;
  }

  exportSelection(scope) {
    const { file } = this.explorer.selection();
    if (!file || this.worker) return;
    this.clearResult();
    this.say('');
    this.started = performance.now();
    this.keepReady();
    const { worker, failed } = this.standby;
    this.standby = null;
    this.worker = worker;
    this.showProgress(0, 0);
    $('export-running').hidden = false;
    this.update();
    if (failed) { this.finish({ problem: failed }); return; }
    worker.postMessage({ run: { request: this.request(scope), zipName: this.zipName(scope),
                                palette: this.explorer.palettes.inUse() } });
  }

  showProgress(done, total) {
    const bar = $('export-progress');
    bar.max = Math.max(total, 1);
    bar.value = done;
    $('export-count').textContent = total ? `${done}/${total}` : '';
  }

  cancel() {
    if (!this.worker) return;
    this.stop();
    this.say('Export cancelled; nothing was saved.');
  }

  stop() {
    this.worker.terminate();
    this.worker = null;
    $('export-running').hidden = true;
    this.update();
  }

  finish(answer) {
    this.stop();
    if (answer.problem) { this.say(answer.problem, true); return; }
    const { summary } = answer;
    showLines($('problems'), summary.problems);
    const { line } = summary;
    const shortfall = Boolean(summary.skipped || summary.writeFailed || summary.problems.length);
    if (!answer.file) { this.say(`Nothing to save: ${line}`, shortfall); return; }
    this.download.give(answer.name, answer.file);
    if (summary.milliseconds) {
      summary.milliseconds.total = performance.now() - this.started;
      document.body.dataset.exportMilliseconds = JSON.stringify(summary.milliseconds);
    }
    this.say(shortfall ? `${answer.name}: ${line}; see the list below` : `${answer.name}: ${line}`, shortfall);
  }

  clearResult() {
    this.download.withdraw();
    showLines($('problems'), []);
  }
}
