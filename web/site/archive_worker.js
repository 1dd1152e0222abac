// The open archive, kept away from the page's thread: this worker reads the
// chosen file, checks and indexes it, lists blocks and decodes frames, so
// the page never freezes however large the archive.  The page asks by
// message ({id, op, args}) and gets {id, result} or {id, error, stopped}.
// A later choice of file ends this worker and starts another.
import { Core } from './core.js';

// The largest file the browser reads into one buffer.
const LARGEST_READ = 2 ** 31 - 1;

let core = null;
let starting = Core.load().then((loaded) => { core = loaded; });

// The header and one byte more: enough for the core to judge the signature.
function headerProbe() { return core.module.flxHeaderSize + 1; }

async function readHead(file) {
  return new Uint8Array(await file.slice(0, headerProbe()).arrayBuffer());
}

// The lines of a text the core gave, each ended by a newline.
function lines(text) {
  return text === '' ? [] : text.slice(0, -1).split('\n');
}

const operations = {
  palette() { return core.palette; },
  // The export formats the page offers: see the core's exportFormats.
  exportFormats() { return core.module.exportFormats(); },

  // A palette file ({name, size} as the browser tells them, then its
  // bytes): {problem} or {words}, one 32-bit pixel per index.
  paletteSize({ name, size }) { return core.module.paletteSizeProblem(name, size); },
  readPalette({ file }) {
    return core.withPalette(file, (colours) => ({ words: new Uint32Array(colours.rgba().slice().buffer) }));
  },
  // The palette file `target` names (.gpl, .pal or raw) of the palette
  // file `file` ({name, bytes}), or of the built-in palette for null.
  encodePalette({ file, target }) {
    return core.withPalette(file, (colours) => ({ bytes: colours.encode(target).slice() }));
  },

  // Playing the listed frames: see PageArchive's preparePlay and playFrame.
  preparePlay({ first }) { return core.archive.preparePlay(first); },
  playFrame({ position }) {
    const frame = core.archive.playFrame(position);
    return frame.pixels ? { ...frame, pixels: frame.pixels.slice() } : frame;
  },

  // Opens `file`: {problem} or {blockLabels, blockFileLabels, countText}.
  async open({ file }) {
    core.close();
    const unreadable = (error) => ({
      problem: `cannot open ${file.name}: the browser could not read it (${error.message})`,
    });
    // The header first, from the file's first bytes: a file that is no
    // archive is refused before the rest of it is read.
    if (file.size > headerProbe()) {
      let head;
      try { head = await readHead(file); } catch (error) { return unreadable(error); }
      const refused = core.headerProblem(file.name, head);
      if (refused) return { problem: refused };
    }
    if (file.size > LARGEST_READ) {
      return { problem: `cannot open ${file.name}: it is ${core.module.sizeText(file.size)}, and this page can `
        + `read archives of up to ${core.module.sizeText(LARGEST_READ)}` };
    }
    let bytes;
    try { bytes = new Uint8Array(await file.arrayBuffer()); } catch (error) { return unreadable(error); }
    const problem = core.open(file.name, bytes);
    if (problem) return { problem };
    const blockLabels = [];
    const blockFileLabels = [];
    for (const line of lines(core.archive.blockLabels())) {
      const [label, fileLabel] = line.split('\t');
      blockLabels.push(label);
      blockFileLabels.push(fileLabel);
    }
    return { blockLabels, blockFileLabels, countText: core.module.objectCountText(blockLabels.length) };
  },

  // The visible frames of a block: {names, sizes, frames} by row, and
  // {countText} saying how many.
  list({ block, showTiny }) {
    const names = [];
    const sizes = [];
    const frames = [];
    for (const line of lines(core.archive.listBlockRows(block, showTiny))) {
      const [name, size, frame] = line.split('\t');
      names.push(name);
      sizes.push(size);
      frames.push(Number(frame));
    }
    return { names, sizes, frames: Uint32Array.from(frames), countText: core.module.spriteCountText(names.length) };
  },

  // The listed row's frame: {width, height, pixels} (a copy the page
  // owns) or {message}.  Frames larger than a canvas may be are refused
  // by their size before they are decoded.
  frame({ row, longestSide }) {
    const archive = core.archive;
    const frame = archive.showFrame(row, longestSide);
    try {
      if (frame.message) return { message: frame.message };
      return { width: frame.width, height: frame.height, pixels: frame.pixels.slice() };
    } finally {
      archive.releaseFrame();
    }
  },
};

self.onmessage = async ({ data: { id, op, args } }) => {
  try {
    await starting;
    const result = await operations[op](args || {});
    const transfer = result && result.pixels ? [result.pixels.buffer] : [];
    postMessage({ id, result }, transfer);
  } catch (error) {
    // A core that stopped is started afresh; what it held is gone.
    const stopped = error instanceof WebAssembly.RuntimeError;
    if (stopped) starting = Core.load().then((loaded) => { core = loaded; });
    postMessage({ id, error: error && error.message ? error.message : String(error), stopped });
  }
};
