// Tessaron Explorer in the browser: open an archive from this computer,
// browse its blocks and frames, and see each frame in the game's palette.
// The archive is read locally and never leaves the page; reading,
// indexing and decoding run in a worker (archive_worker.js), so the page
// answers whatever the archive's size.
import { ArchiveClient, Superseded } from './archive_client.js';
import { storedName } from './core.js';
import { ExportPanel } from './export_panel.js';
import { FrameView } from './frame_view.js';
import { ImportPanel } from './import_panel.js';
import { PalettePanel } from './palette_panel.js';
import { Player } from './player.js';
import { VirtualList } from './virtual_list.js';

const $ = (id) => document.getElementById(id);

// The longest side a canvas may have in the browsers the page is made for;
// a longer frame is drawn blank, so it gets a message instead.
const LONGEST_CANVAS_SIDE = 65535;
const NO_LISTING = { names: [], sizes: [], frames: [] };

class Explorer {
  // `archive` is the worker's client; `palette` one 32-bit pixel per index;
  // `formats` the export formats to offer (see ExportPanel).
  constructor(archive, palette, formats) {
    this.archive = archive;
    this.fileName = '';
    this.file = null;
    this.showTiny = $('show-tiny').checked;
    this.blockLabels = [];
    this.blockFileLabels = [];
    this.listing = NO_LISTING;
    // Each open, listing and frame shown is counted, so that an answer
    // overtaken by a later request is dropped.
    this.attempts = 0;
    this.listings = 0;
    this.showings = 0;
    this.opening = false;
    this.listed = Promise.resolve();
    this.picture = new FrameView($('picture'), palette);
    this.picture.setZoom(Number($('zoom').value));
    this.tree = new VirtualList($('tree'), {
      fill: (el, row) => this.fillTreeRow(el, row),
      onSelect: (row) => { this.listed = this.guard(() => this.treeChanged(row)); this.exports.update(); },
      onEnter: () => this.enterBlock(),
    });
    this.frames = new VirtualList($('frames'), {
      fill: (el, row) => this.fillFrameRow(el, row),
      onSelect: (row) => { this.player.stop(); this.guard(() => this.frameSelected(row)); this.exports.update(); },
      onEnter: (row) => { if (row >= 0 && !$('export-frame').disabled) this.exports.exportSelection('frame'); },
    });
    const say = (text, failed) => this.say(text, failed);
    this.exports = new ExportPanel(this, say, formats);
    this.imports = new ImportPanel(this, say);
    this.builtInPalette = palette;
    this.palettes = new PalettePanel(this, say);
    this.player = new Player(this, say);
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

  frameNumber(row) { return this.listing.frames[row]; }
  blockFileLabel(block) { return this.blockFileLabels[block]; }

  // Runs a handler so that any failure is shown in the status bar rather
  // than thrown into the console.  A request overtaken by a later choice
  // ends quietly; a core that stopped has been started afresh by its
  // worker, without the archive.
  async guard(work) {
    try {
      await work();
    } catch (error) {
      if (error instanceof Superseded) return;
      const stopped = error instanceof WebAssembly.RuntimeError;
      if (stopped) this.resetViews();
      this.fail(stopped ? `the archive could not be handled (${error.message}); open it again`
                        : `unexpected failure: ${error && error.message ? error.message : error}`);
    }
  }

  // The status line: `say` for news in the text's colour, `fail` for a
  // failure, in red.
  say(text, failed = false) {
    const line = $('message');
    line.textContent = text;
    line.dataset.kind = failed ? 'failure' : 'neutral';
  }

  fail(text) { this.say(text, true); }

  // Enter on the tree: on to the block's frames, the first one chosen,
  // once the block's listing has come.
  async enterBlock() {
    await this.listed;
    if (this.frames.count === 0) return;
    $('frames').focus();
    if (this.frames.selected < 0) this.frames.select(0);
  }

  resetViews() {
    this.player.stop();
    this.fileName = '';
    this.file = null;
    this.blockLabels = [];
    this.blockFileLabels = [];
    this.listing = NO_LISTING;
    ++this.listings;
    ++this.showings;
    this.tree.setCount(0);
    this.frames.setCount(0);
    this.player.update();
    this.picture.clear();
    $('objects').textContent = '';
    $('sprites').textContent = '';
  }

  // Opens a file the user chose or dropped.  Counts the attempts in the
  // page's `data-opened`, whatever their outcome, for whoever waits on them.
  async openFile(file) {
    await this.guard(() => this.openArchive(file));
    this.exports.update();
    this.imports.update();
    document.body.dataset.opened = Number(document.body.dataset.opened || 0) + 1;
  }

  async openArchive(file) {
    // A later choice wins: the worker still reading an earlier one is
    // ended, and that attempt shows nothing.
    const attempt = ++this.attempts;
    if (this.opening) this.archive.restart();
    this.opening = true;
    this.resetViews();
    this.say(`Opening ${file.name}…`);
    const start = performance.now();
    let answer;
    try {
      answer = await this.archive.call('open', { file });
    } finally {
      if (attempt === this.attempts) this.opening = false;
    }
    if (attempt !== this.attempts) return;
    if (answer.problem) { this.fail(answer.problem); return; }
    this.say('');
    this.fileName = file.name;
    this.file = file;
    this.blockLabels = answer.blockLabels;
    this.blockFileLabels = answer.blockFileLabels;
    this.tree.setCount(1 + this.blockLabels.length);
    $('objects').textContent = answer.countText;
    // For the benchmarks: how long reading and indexing took.
    document.body.dataset.openMilliseconds = (performance.now() - start).toFixed(1);
    document.title = `${file.name} – Tessaron Explorer`;
  }

  // Row 0 of the tree is the archive itself; row b + 1 is block b.
  fillTreeRow(el, row) {
    el.classList.toggle('child', row > 0);
    el.textContent = row === 0 ? this.fileName : this.blockLabels[row - 1];
  }

  fillFrameRow(el, row) {
    el.classList.add('frame-row');
    el.innerHTML = '<span></span><span></span>';
    el.firstChild.textContent = this.listing.names[row];
    el.lastChild.textContent = this.listing.sizes[row];
  }

  // The tree's selection changed (or the tiny-sprite rule did): list the
  // selected block's visible frames; the root lists nothing.
  async treeChanged() {
    this.player.stop();
    if (!this.file) return;
    const listing = ++this.listings;
    ++this.showings;
    this.picture.clear();
    this.listing = NO_LISTING;
    this.frames.setCount(0);
    this.player.update();
    this.say('');
    const row = this.tree.selected;
    if (row <= 0) return;
    const answer = await this.archive.call('list', { block: row - 1, showTiny: this.showTiny });
    if (listing !== this.listings) return;
    this.listing = answer;
    this.frames.setCount(answer.names.length);
    this.player.update();
    $('sprites').textContent = answer.countText;
    this.exports.update();
  }

  async frameSelected(row) {
    const showing = ++this.showings;
    const name = this.listing.names[row];
    const frame = await this.archive.call('frame', { row, longestSide: LONGEST_CANVAS_SIDE });
    if (showing !== this.showings) return;
    if (frame.message) {
      this.picture.clear();
      this.fail(frame.message);
      return;
    }
    try {
      this.picture.show(frame.width, frame.height, frame.pixels);
    } catch (error) {
      this.picture.clear();
      this.fail(`frame ${name} not shown: the browser cannot draw it (${error.message})`);
      return;
    }
    this.say('');
  }

  // The palette in use changed to `words` (one 32-bit pixel per index):
  // the frame shown is drawn again in it; a block playing takes the
  // colours from its next frame on.
  paletteChanged(words) {
    this.picture.palette = words;
    if (this.player.playing()) return;
    if (this.file && this.frames.selected >= 0) this.guard(() => this.frameSelected(this.frames.selected));
  }

  async setShowTiny(on) {
    this.showTiny = on;
    await this.treeChanged();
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
    if (explorer.imports.takeDrop(event.dataTransfer)) return;
    const [file] = event.dataTransfer.files;
    if (file) explorer.openFile(file);
  });
}

// Installed as an app, the page is offered the archives the system's file
// manager opens with it.
function takeLaunchedFiles(explorer) {
  if (!('launchQueue' in window)) return;
  window.launchQueue.setConsumer(async ({ files }) => {
    if (files.length) explorer.openFile(await files[0].getFile());
  });
}

// Keeps the site for working offline.  Only a secure origin (https, or
// this computer) may have a service worker; elsewhere the page simply
// needs the network.
function keepForOffline() {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register('service_worker.js').catch(() => {});
}

async function start() {
  try {
    const archive = new ArchiveClient();
    const explorer = new Explorer(archive, await archive.call('palette'), await archive.call('exportFormats'));
    wire(explorer);
    takeLaunchedFiles(explorer);
    keepForOffline();
    document.body.dataset.ready = 'true';
  } catch (error) {
    $('message').textContent = `the page cannot start its decoder: ${error.message}`;
    $('message').dataset.kind = 'failure';
  }
}

start();
