// Import of edited frames: a folder (chosen or dropped) or a ZIP of frame
// files and sheets is put into a copy of the open archive by the core's
// import engine, in a Web Worker (import_worker.js).  The new archive is
// offered for download under the open archive's name and opened in the
// page, as the viewer opens what it imported; the notices and failures are
// tessaron-import's own lines.
import { Offer, showLines } from './offers.js';

const $ = (id) => document.getElementById(id);

// The files under a dropped folder, each named by its path from the
// folder's parent ("frames/01a_005.bmp").
async function filesUnder(directory) {
  const found = [];
  const walk = async (entry) => {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      found.push({ name: entry.fullPath.replace(/^\/+/, ''), data: file });
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await walk(child);
    }
  };
  await walk(directory);
  return found;
}

export class ImportPanel {
  // `explorer` tells what is open and opens the new archive; `say(text,
  // failed)` shows a message.
  constructor(explorer, say) {
    this.explorer = explorer;
    this.say = say;
    this.worker = null;
    this.download = new Offer($('import-download'));
    $('import-folder-button').addEventListener('click', () => $('import-folder').click());
    $('import-zip-button').addEventListener('click', () => $('import-zip').click());
    $('import-folder').addEventListener('change', (event) => {
      const files = [...event.target.files];
      event.target.value = '';
      this.importChosenFolder(files);
    });
    $('import-zip').addEventListener('change', (event) => {
      const [zip] = event.target.files;
      event.target.value = '';
      if (zip) this.importZip(zip);
    });
    $('import-cancel').addEventListener('click', () => this.cancel());
  }

  update() {
    const open = this.explorer.selection().file !== null;
    $('import-folder-button').disabled = !open || this.worker !== null;
    $('import-zip-button').disabled = !open || this.worker !== null;
  }

  // Takes a drop that is an import: a folder, or a ZIP while an archive is
  // open.  Must be called during the drop event, while its items can be
  // read.  Returns whether it took the drop.
  takeDrop(transfer) {
    const entries = [...transfer.items].map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const folder = entries.find((entry) => entry && entry.isDirectory);
    if (folder) {
      filesUnder(folder).then(
        (files) => this.start({ folder: folder.name, files }),
        (error) => this.say(`the folder ${folder.name} cannot be read: ${error.message}`, true));
      return true;
    }
    const [file] = transfer.files;
    if (file && /\.zip$/i.test(file.name) && this.explorer.selection().file) {
      this.importZip(file);
      return true;
    }
    return false;
  }

  importChosenFolder(files) {
    if (files.length === 0) { this.say('The folder chosen holds no files: nothing to import.'); return; }
    const folder = files[0].webkitRelativePath.split('/')[0];
    this.start({ folder, files: files.map((file) => ({ name: file.webkitRelativePath, data: file })) });
  }

  importZip(zip) {
    this.start({ folder: zip.name.replace(/\.[^.]*$/, '') || 'frames', zip });
  }

  start(what) {
    const { file, name } = this.explorer.selection();
    if (!file) { this.say('Open the archive the frames belong to first, then import them.', true); return; }
    if (this.worker) return;
    this.clearResult();
    this.say(`Importing ${what.folder} into ${name}…`);
    const worker = new Worker(new URL('./import_worker.js', import.meta.url), { type: 'module' });
    this.worker = worker;
    this.showProgress(0, 0);
    $('import-running').hidden = false;
    this.update();
    worker.onmessage = ({ data }) => {
      if (data.progress) this.showProgress(...data.progress);
      if (data.done) this.finish(data.done);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.finish({ error: `the import failed: ${event.message || 'its worker stopped'}`, notices: [] });
    };
    worker.postMessage({ archive: file, archiveName: name, palette: this.explorer.palettes.inUse(), ...what });
  }

  showProgress(done, total) {
    const bar = $('import-progress');
    bar.max = Math.max(total, 1);
    bar.value = done;
    $('import-count').textContent = total ? `${done}/${total}` : '';
  }

  cancel() {
    if (!this.worker) return;
    this.stop();
    this.say('Import cancelled: nothing was written.');
  }

  stop() {
    this.worker.terminate();
    this.worker = null;
    $('import-running').hidden = true;
    this.update();
  }

  async finish(answer) {
    this.stop();
    showLines($('import-notices'), answer.notices);
    if (answer.error !== undefined) { this.say(answer.error, true); this.settled(); return; }
    this.download.give(answer.name, answer.file);
    await this.explorer.openFile(answer.file);
    this.say(answer.summary);
    this.settled();
  }

  // Counts the imports ended, whatever their outcome, for whoever waits
  // on them.
  settled() {
    document.body.dataset.imported = Number(document.body.dataset.imported || 0) + 1;
  }

  clearResult() {
    this.download.withdraw();
    showLines($('import-notices'), []);
  }
}
