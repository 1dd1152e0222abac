// Runs one export away from the page, so that the page stays responsive:
// its own copy of the core opens the archive, the export engine writes the
// files into the copy's file system, and they come back as one file or
// packed in a ZIP.  The page cancels an export by ending this worker.
import TessaronCore from './tessaron_core.mjs';
import { zipSync, zlibSync } from './fflate.js';

const OUT = '/out/';

// The files the engine wrote, sorted by name: views of the in-memory
// file system's own buffers, not copies (the worker ends after packing).
function writtenFiles(FS) {
  return FS.readdir(OUT).filter((name) => name !== '.' && name !== '..').sort().map((name) => {
    // The file system keeps some files in other typed arrays (Int8Array),
    // which the ZIP writer would take for folders: view them as bytes.
    const { node } = FS.lookupPath(OUT + name);
    const kept = node.contents;
    if (!kept) return [name, new Uint8Array(0)];
    if (!ArrayBuffer.isView(kept)) return [name, FS.readFile(OUT + name)];
    return [name, new Uint8Array(kept.buffer, kept.byteOffset, node.usedBytes)];
  });
}

async function run({ file, name, request, zipName }) {
  const begun = performance.now();
  const core = await TessaronCore({ zlibSync });
  const FS = core.FS;
  FS.mkdir('/archives');
  FS.chdir('/archives');
  FS.writeFile(name, new Uint8Array(await file.arrayBuffer()));
  FS.mkdir(OUT);
  let shown = 0;
  const started = performance.now();
  const result = core.runExport(name, OUT, request, (done, total) => {
    const now = performance.now();
    if (done === total || now - shown > 50) {
      shown = now;
      postMessage({ progress: [done, total] });
    }
  });
  if (result.problem) return { problem: result.problem };
  const exported = performance.now();
  const files = writtenFiles(FS);
  const summary = { written: result.written, skipped: result.skipped, writeFailed: result.writeFailed, problems: result.problems };
  if (request.frame >= 0) {
    if (files.length === 0) return { summary };
    const [[fileName, bytes]] = files;
    return { summary, name: fileName, bytes: bytes.slice() };
  }
  if (files.length === 0) return { summary };
  // Stored, not compressed: deflating the 85 MB of BMPs of a 12,000-frame
  // archive took fflate 12 s against 0.7 s for storing them, and PNG data
  // is compressed already.
  const entries = Object.fromEntries(files.map(([fileName, bytes]) => [fileName, [bytes, { level: 0 }]]));
  const bytes = zipSync(entries);
  // For the benchmarks: where the time went.
  summary.milliseconds = { start: started - begun, export: exported - started, pack: performance.now() - exported };
  return { summary, name: zipName, bytes };
}

self.onmessage = async ({ data }) => {
  try {
    const answer = await run(data);
    postMessage({ done: answer }, answer.bytes ? [answer.bytes.buffer] : []);
  } catch (error) {
    postMessage({ done: { problem: `the export failed: ${error && error.message ? error.message : error}` } });
  }
};
