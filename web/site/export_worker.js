// Runs one export away from the page, so that the page stays responsive:
// its own copy of the core opens the archive and the export engine writes
// the files into the copy's file system.  A frame comes back as one file; a
// block or the whole archive is packed into a ZIP file by file while the
// engine works, each file leaving the module's memory as soon as it is
// packed, and the ZIP goes to a file in the browser's origin-private file
// system, so the tab holds the archive and one file at a time whatever the
// export's size.  The page cancels an export by ending this worker.
import TessaronCore from './tessaron_core.mjs';
import { ZipStream } from './zip_stream.js';
import { putPalette } from './core.js';
import { progressReporter } from './worker_progress.js';

const OUT = '/out/';
// The one ZIP file this origin keeps: each export replaces the last.
const ZIP_FILE = 'export.zip';

// The files the engine has written so far, sorted by name, each handed
// to `take` and then removed.  Views of the file system's own buffers are
// handed over, not copies.
function drainWritten(FS, take) {
  const names = FS.readdir(OUT).filter((name) => name !== '.' && name !== '..').sort();
  for (const name of names) {
    const { node } = FS.lookupPath(OUT + name);
    const kept = node.contents;
    // The file system keeps some files in other typed arrays (Int8Array):
    // view them as bytes.
    let bytes;
    if (!kept) bytes = new Uint8Array(0);
    else if (!ArrayBuffer.isView(kept)) bytes = FS.readFile(OUT + name);
    else bytes = new Uint8Array(kept.buffer, kept.byteOffset, node.usedBytes);
    take(name, bytes);
    FS.unlink(OUT + name);
  }
  return names.length;
}

// Where the ZIP goes: a file in the origin-private file system, written
// through a synchronous handle; or, where the browser has none (an
// origin that is not secure), a list of pieces in memory.
async function openZipSink() {
  try {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(ZIP_FILE, { create: true });
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    // Small pieces (headers, tiny files) are gathered into writes of
    // 1 MiB: one write a piece costs more than the packing.
    const buffer = new Uint8Array(1 << 20);
    let held = 0;
    let at = 0;
    const flush = () => {
      if (held) at += access.write(buffer.subarray(0, held), { at });
      held = 0;
    };
    return {
      write(bytes) {
        if (held + bytes.length > buffer.length) flush();
        if (bytes.length >= buffer.length) at += access.write(bytes, { at });
        else { buffer.set(bytes, held); held += bytes.length; }
      },
      async close() { flush(); access.flush(); access.close(); return handle.getFile(); },
      abandon() { access.close(); },
    };
  } catch {
    const pieces = [];
    return {
      write(bytes) { pieces.push(bytes.slice()); },
      async close() { return new Blob(pieces, { type: 'application/zip' }); },
      abandon() { pieces.length = 0; },
    };
  }
}

async function openCore(file, name) {
  const core = await TessaronCore();
  const FS = core.FS;
  FS.mkdir('/archives');
  FS.chdir('/archives');
  FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
  FS.mkdir(OUT);
  return core;
}

async function exportFrame(core, name, request) {
  const result = core.runExport(name, OUT, request, progressReporter());
  if (result.problem) return { problem: result.problem };
  let answer = { summary: result };
  drainWritten(core.FS, (fileName, bytes) => {
    answer = { summary: result, name: fileName, file: new Blob([bytes.slice()]) };
  });
  return answer;
}

async function exportZip(core, name, request, zipName) {
  const begun = performance.now();
  const sink = await openZipSink();
  const zip = new ZipStream(sink);
  const report = progressReporter();
  let packing = 0;
  const pack = () => {
    const started = performance.now();
    drainWritten(core.FS, (fileName, bytes) => zip.add(fileName, bytes));
    packing += performance.now() - started;
  };
  let result;
  try {
    result = core.runExport(name, OUT, request, (done, total) => {
      pack();
      report(done, total);
    });
    pack();
  } catch (error) {
    sink.abandon();
    throw error;
  }
  if (result.problem) { sink.abandon(); return { problem: result.problem }; }
  if (zip.count === 0) { sink.abandon(); return { summary: result }; }
  postMessage({ packing: true });
  zip.finish();
  const file = await sink.close();
  const total = performance.now() - begun;
  // For the benchmarks: where the time went.
  result.milliseconds = { export: total - packing, pack: packing };
  return { summary: result, name: zipName, file };
}

async function run({ file, name, request, zipName, palette }) {
  const core = await openCore(file, name);
  request.palette = palette ? putPalette(core.FS, palette) : '';
  return request.frame >= 0 ? exportFrame(core, name, request) : exportZip(core, name, request, zipName);
}

self.onmessage = async ({ data }) => {
  try {
    postMessage({ done: await run(data) });
  } catch (error) {
    postMessage({ done: { problem: `the export failed: ${error && error.message ? error.message : error}` } });
  }
};
