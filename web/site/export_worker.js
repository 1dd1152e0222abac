// Runs one export away from the page, so that the page stays responsive:
// its own copy of the core opens the archive and the export engine hands
// the files' bytes over in batches.  A frame comes back as one file; a
// block or the whole archive is packed into a ZIP batch by batch while the
// engine works, and the ZIP goes to a file in the browser's origin-private
// file system, so the worker holds one batch of files at a time whatever
// the export's size.  The page cancels an export by ending this worker.
import TessaronCore from './tessaron_core.mjs';
import { ZipStream } from './zip_stream.js';
import { putPalette } from './core.js';
import { progressReporter } from './worker_progress.js';

// The one ZIP file this origin keeps: each export replaces the last.
const ZIP_FILE = 'export.zip';

// Calls `take(name, bytes)` for each file of a batch the core hands over
// (see PageFiles in page_export.cpp): `names` one a line, file i's bytes
// ending at ends[i].  The bytes are views of the module's memory, valid
// until `take` returns.
function eachFile(names, bytes, ends, take) {
  const list = names.split('\n');
  let start = 0;
  for (let i = 0; i < ends.length; i++) {
    take(list[i], bytes.subarray(start, ends[i]));
    start = ends[i];
  }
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

// The archive's bytes from `position` on, read from the File a window of
// WINDOW bytes at a time: the engine reads frame after frame in the
// archive's order, and one read from the browser for each frame costs far
// more than copying it out of a window (about 1 ms a read: 15 s for the
// 12,000-frame benchmark archive).  A read larger than a window is taken
// alone.
const WINDOW = 4 << 20;

function windowedRead(file) {
  const reader = new FileReaderSync();
  const take = (from, to) => new Uint8Array(reader.readAsArrayBuffer(file.slice(from, to)));
  let start = 0;
  let window = new Uint8Array(0);
  // `buffer` is the module's memory as signed bytes: copied into as bytes,
  // the copy is a plain one.
  return (stream, buffer, offset, length, position) => {
    const end = Math.min(position + length, file.size);
    if (position >= end) return 0;
    const into = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position);
    if (end - position > WINDOW) {
      into.set(take(position, end));
      return end - position;
    }
    if (position < start || end > start + window.length) {
      start = position;
      window = take(start, Math.min(start + WINDOW, file.size));
    }
    into.set(window.subarray(position - start, end - start));
    return end - position;
  };
}

// The worker's module with the archive in its file system, read where the
// browser keeps it (WORKERFS), so that the archive is not copied into this
// worker: only the window being read is held.
async function openCore(file, name) {
  const core = await TessaronCore();
  const FS = core.FS;
  FS.mkdir('/archives');
  FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name, data: file }] }, '/archives');
  const { node } = FS.lookupPath(`/archives/${name}`);
  node.stream_ops = { ...node.stream_ops, read: windowedRead(file) };
  FS.chdir('/archives');
  return core;
}

function exportFrame(core, name, request) {
  let answer = {};
  const result = core.runExport(name, request, progressReporter(), (names, bytes, ends) => {
    eachFile(names, bytes, ends, (fileName, file) => { answer = { name: fileName, file: new Blob([file.slice()]) }; });
  });
  if (result.problem) return { problem: result.problem };
  return { summary: result, ...answer };
}

async function exportZip(core, name, request, zipName) {
  const begun = performance.now();
  const sink = await openZipSink();
  const zip = new ZipStream(sink);
  let packing = 0;
  const pack = (names, bytes, ends) => {
    const started = performance.now();
    eachFile(names, bytes, ends, (fileName, file) => zip.add(fileName, file));
    packing += performance.now() - started;
  };
  let result;
  try {
    result = core.runExport(name, request, progressReporter(), pack);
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

// The page starts this worker with the open archive ({prepare: {file,
// name}}) as soon as it is opened, so that Export pays for neither the
// module's start nor the archive's mounting; then comes one export
// ({run: {request, zipName, palette}}).
let ready = null;

async function run(prepared, { request, zipName, palette }) {
  const { core, name } = await prepared;
  request.palette = palette ? putPalette(core.FS, palette) : '';
  return request.frame >= 0 ? exportFrame(core, name, request) : exportZip(core, name, request, zipName);
}

self.onmessage = async ({ data }) => {
  if (data.prepare) {
    const { file, name } = data.prepare;
    ready = openCore(file, name).then((core) => ({ core, name }));
    // A failure to start is told when the export asks for the module.
    ready.catch(() => {});
    return;
  }
  try {
    postMessage({ done: await run(ready, data.run) });
  } catch (error) {
    postMessage({ done: { problem: `the export failed: ${error && error.message ? error.message : error}` } });
  }
};
