// Tessaron Explorer in the browser: open an archive from this computer,
// browse its blocks and frames, and see each frame in the game's palette.
// The archive is read locally and never leaves the page.
import { Core, storedName } from './core.js';
import { ExportPanel } from './export_panel.js';
import { FrameView } from './frame_view.js';
import { VirtualList } from './virtual_list.js';

const $ = (id) => document.getElementById(id);

// The header and one byte more: enough for the core to judge the signature.
const HEADER_PROBE = 129;
// The largest file the browser reads into one buffer.
const LARGEST_READ = 2 ** 31 - 1;

class Explorer {
  constructor(core) {
    this.core = core;
    this.fileName = '';
    this.file = null;
    this.showTiny = $('show-tiny').checked;
    this.blockCount = 0;
    this.attempts = 0;
    this.picture = new FrameView($('picture'), core.palette);
    this.picture.setZoom(Number($('zoom').value));
    this.tree = new VirtualList($('tree'), {
      fill: (el, row) => this.fillTreeRow(el, row),
      onSelect: (row) => { this.guard(() => this.treeChanged(row)); this.exports.update(); },
    });
    this.frames = new VirtualList($('frames'), {
      fill: (el, row) => this.fillFrameRow(el, row),
      onSelect: (row) => { this.guard(() => this.frameSelected(row)); this.exports.update(); },
    });
    this.exports = new ExportPanel(this, (text) => this.say(text));
  }

  // What the export buttons work on: the open archive's file, the
  // selected block (-1 for none) and the selected frame row (-1 for none).
  selection() {
    const open = this.file !== null;
    return {
      file: this.file,
      name: open ? storedName(this.file.name) : '',
      block: open && this.tree.selected > 0 ? this.tree.selected - 1 : -1,
      frameRow: open ? this.frames.selected : -1,
    };
  }

  frameNumber(row) { return this.core.archive.rowFrame(row); }
  blockFileLabel(block) { return this.core.archive.blockFileLabel(block); }

  // Runs a handler so that any failure is shown in the status bar rather
  // than thrown into the console.  A core that stopped is started afresh.
  async guard(work) {
    try {
      await work();
    } catch (error) {
      const stopped = error instanceof WebAssembly.RuntimeError;
      this.say(stopped ? `the archive could not be handled (${error.message}); open it again`
                       : `unexpected failure: ${error && error.message ? error.message : error}`);
      if (stopped) await this.restartCore();
    }
  }

  async restartCore() {
    this.resetViews();
    try {
      this.core = await Core.load();
      this.picture.palette = this.core.palette;
    } catch (error) {
      this.say(`the page cannot start its decoder: ${error.message}`);
    }
  }

  say(text) { $('message').textContent = text; }

  resetViews() {
    this.fileName = '';
    this.file = null;
    this.blockCount = 0;
    this.tree.setCount(0);
    this.frames.setCount(0);
    this.picture.clear();
    $('objects').textContent = '';
    $('sprites').textContent = '';
  }

  // Opens a file the user chose or dropped.  Counts the attempts in the
  // page's `data-opened`, whatever their outcome, for whoever waits on them.
  async openFile(file) {
    await this.guard(() => this.openArchive(file));
    this.exports.update();
    document.body.dataset.opened = Number(document.body.dataset.opened || 0) + 1;
  }

  async openArchive(file) {
    // A later choice wins: an earlier one still reading stops at its next
    // step and shows nothing.
    const attempt = ++this.attempts;
    const superseded = () => attempt !== this.attempts;
    this.core.close();
    this.resetViews();
    this.say(`Opening ${file.name}…`);
    // Let the message show before the work starts.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    if (superseded()) return;
    const start = performance.now();
    // The header first, from the file's first bytes: a file that is no
    // archive is refused before the rest of it is read.
    if (file.size > HEADER_PROBE) {
      let head;
      try {
        head = new Uint8Array(await file.slice(0, HEADER_PROBE).arrayBuffer());
      } catch (error) {
        if (!superseded()) this.say(`cannot open ${file.name}: the browser could not read it (${error.message})`);
        return;
      }
      if (superseded()) return;
      const refused = this.core.headerProblem(file.name, head);
      if (refused) { this.say(refused); return; }
    }
    if (file.size > LARGEST_READ) {
      this.say(`cannot open ${file.name}: it is ${this.core.module.sizeText(file.size)}, and this page can `
        + `read archives of up to ${this.core.module.sizeText(LARGEST_READ)}`);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      if (!superseded()) this.say(`cannot open ${file.name}: the browser could not read it (${error.message})`);
      return;
    }
    if (superseded()) return;
    const problem = this.core.open(file.name, bytes);
    if (problem) { this.say(problem); return; }
    this.say('');
    this.fileName = file.name;
    this.file = file;
    this.blockCount = this.core.archive.blockCount();
    this.tree.setCount(1 + this.blockCount);
    $('objects').textContent = `${this.blockCount} object(s)`;
    // For the benchmarks: how long reading and indexing took.
    document.body.dataset.openMilliseconds = (performance.now() - start).toFixed(1);
    document.title = `${file.name} – Tessaron Explorer`;
  }

  // Row 0 of the tree is the archive itself; row b + 1 is block b.
  fillTreeRow(el, row) {
    el.classList.toggle('child', row > 0);
    el.textContent = row === 0 ? this.fileName : this.core.archive.blockLabel(row - 1);
  }

  fillFrameRow(el, row) {
    el.classList.add('frame-row');
    const archive = this.core.archive;
    el.innerHTML = '<span></span><span></span>';
    el.firstChild.textContent = archive.rowName(row);
    el.lastChild.textContent = archive.rowSize(row);
  }

  // The tree's selection changed (or the tiny-sprite rule did): list the
  // selected block's visible frames; the root lists nothing.
  treeChanged() {
    if (!this.core.archive.loaded()) return;
    this.picture.clear();
    this.frames.setCount(0);
    this.say('');
    const row = this.tree.selected;
    if (row <= 0) return;
    const count = this.core.archive.listBlock(row - 1, this.showTiny);
    this.frames.setCount(count);
    $('sprites').textContent = `${count} sprite(s)`;
  }

  frameSelected(row) {
    const archive = this.core.archive;
    const frame = archive.showFrame(row);
    try {
      if (frame.message) {
        this.picture.clear();
        this.say(frame.message);
        return;
      }
      try {
        this.picture.show(frame.width, frame.height, frame.pixels);
      } catch (error) {
        this.picture.clear();
        this.say(`frame ${archive.rowName(row)} not shown: the browser cannot draw it (${error.message})`);
        return;
      }
      this.say('');
    } finally {
      archive.releaseFrame();
    }
  }

  setShowTiny(on) {
    this.showTiny = on;
    this.treeChanged();
    this.exports.update();
  }
}

function wire(explorer) {
  $('file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (file) explorer.openFile(file);
  });
  $('show-tiny').addEventListener('change', (event) => explorer.guard(() => explorer.setShowTiny(event.target.checked)));
  $('zoom').addEventListener('change', (event) => explorer.picture.setZoom(Number(event.target.value)));

  const veil = $('drop-veil');
  let depth = 0;
  const carriesFiles = (event) => [...event.dataTransfer.types].includes('Files');
  document.addEventListener('dragenter', (event) => { if (carriesFiles(event)) { ++depth; veil.hidden = false; } });
  document.addEventListener('dragleave', () => { if (--depth <= 0) { depth = 0; veil.hidden = true; } });
  document.addEventListener('dragover', (event) => { if (carriesFiles(event)) event.preventDefault(); });
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    depth = 0;
    veil.hidden = true;
    const [file] = event.dataTransfer.files;
    if (file) explorer.openFile(file);
  });
}

async function start() {
  try {
    const explorer = new Explorer(await Core.load());
    wire(explorer);
    document.body.dataset.ready = 'true';
  } catch (error) {
    $('message').textContent = `the page cannot start its decoder: ${error.message}`;
  }
}

start();
