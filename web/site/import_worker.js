// Runs one import away from the page: its own copy of the core sees the
// edited frames where the browser keeps them (WORKERFS reads each file only
// when the import asks for it), runs the same import
// tessaron-import runs, and hands back the new archive.  A ZIP of edited
// frames is unpacked first, one file at a time, within the core's limit on
// a frame file's size.  The page cancels an import by ending this worker.
import TessaronCore from './tessaron_core.mjs';
import { Unzip, UnzipInflate } from './fflate.js';
import { putPalette } from './core.js';
import { progressReporter } from './worker_progress.js';

const WORK = '/work';

// The files of a ZIP as blobs named by their paths inside it, under
// `folder` when the ZIP does not hold one folder of its own; or {problem}.
async function unpackZip(core, zip, folder) {
  const limit = core.importFileLimit();
  const blobs = [];
  let problem = '';
  const unzip = new Unzip((entry) => {
    // Folders, and names that would reach outside the folder, hold no
    // frame of it.
    const parts = entry.name.split('/');
    if (entry.name.endsWith('/') || problem || parts.some((part) => part === '' || part === '.' || part === '..')) return;
    if (entry.originalSize > limit) {
      problem = `${zip.name}: ${entry.name} unpacks to ${core.sizeText(entry.originalSize)}, `
        + `more than any frame or sheet (${core.sizeText(limit)})`;
      return;
    }
    const pieces = [];
    let size = 0;
    entry.ondata = (error, bytes, final) => {
      if (problem) return;
      if (error) { problem = `${zip.name}: ${entry.name} cannot be unpacked (${error.message})`; return; }
      size += bytes.length;
      if (size > limit) {
        problem = `${zip.name}: ${entry.name} unpacks to more than any frame or sheet (${core.sizeText(limit)})`;
        return;
      }
      pieces.push(bytes);
      if (final) blobs.push({ name: entry.name, data: new Blob(pieces) });
    };
    entry.start();
  });
  unzip.register(UnzipInflate);
  const reader = zip.stream().getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (problem) { reader.cancel(); break; }
    unzip.push(done ? new Uint8Array(0) : value, done);
    if (done) break;
  }
  if (problem) return { problem };
  const tops = new Set(blobs.map((b) => b.name.split('/')[0]));
  const ownFolder = tops.size === 1 && blobs.every((b) => b.name.includes('/'));
  if (ownFolder) return { folder: [...tops][0], blobs };
  return { folder, blobs: blobs.map((b) => ({ name: `${folder}/${b.name}`, data: b.data })) };
}

async function run({ archive, archiveName, folder, files, zip, palette }) {
  const core = await TessaronCore();
  const FS = core.FS;
  let blobs = files;
  if (zip) {
    const unpacked = await unpackZip(core, zip, folder);
    if (unpacked.problem) return { error: unpacked.problem, notices: [] };
    ({ folder, blobs } = unpacked);
  }
  // Laid out as tessaron-import is run beside the archive and the folder,
  // writing the new archive over its own copy, so that its messages name
  // them alike: the archive is copied into the module's memory (the new
  // one replaces it there), the folder is read where the browser keeps it.
  FS.mkdir(WORK);
  FS.chdir(WORK);
  FS.writeFile(archiveName, new Uint8Array(await archive.arrayBuffer()));
  FS.mkdir(folder);
  const inside = blobs.map(({ name, data }) => ({ name: name.slice(folder.length + 1), data }));
  FS.mount(FS.filesystems.WORKERFS, { blobs: inside }, folder);
  const colours = palette ? putPalette(FS, palette) : '';
  const result = core.runImport(archiveName, folder, archiveName, colours, progressReporter());
  if (result.error !== undefined) return { error: result.error, notices: result.notices };
  const bytes = FS.readFile(archiveName);
  return { summary: result.summary, notices: result.notices, name: archiveName,
           file: new File([bytes], archiveName, { type: 'application/octet-stream' }) };
}

self.onmessage = async ({ data }) => {
  try {
    postMessage({ done: await run(data) });
  } catch (error) {
    postMessage({ done: { error: `the import failed: ${error && error.message ? error.message : error}`, notices: [] } });
  }
};
