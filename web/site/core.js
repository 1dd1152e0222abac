// The WebAssembly core: loads the module, hands it the archive's bytes in
// its own in-memory file system, and starts it afresh should it ever stop.
import TessaronCore from './tessaron_core.mjs';

const FOLDER = '/archives';

// The name under which an archive is kept and reported: the file's own
// name, as tessaron-export reports a file named in its own folder.
export function storedName(name) {
  const safe = String(name).replace(/[/\0]/g, '_');
  return safe === '' || safe === '.' || safe === '..' ? 'archive' : safe;
}

// Puts the palette file in use ({name, bytes}) into a worker's module,
// for its export or import to read; gives its path.
export function putPalette(FS, { name, bytes }) {
  FS.mkdir('/palettes');
  FS.writeFile(`/palettes/${name}`, bytes);
  return `/palettes/${name}`;
}

export class Core {
  static async load() {
    const module = await TessaronCore();
    return new Core(module);
  }

  constructor(module) {
    this.module = module;
    module.FS.mkdir(FOLDER);
    module.FS.chdir(FOLDER);
    this.archive = new module.PageArchive();
    this.stored = null;
    // The built-in palette: one 32-bit pixel per palette index, in the
    // byte order of ImageData.
    this.palette = this.withPalette(null, (colours) => new Uint32Array(colours.rgba().slice().buffer));
  }

  // Runs `use(colours)` on a palette of the core's: the built-in one when
  // `file` is null, else the one read from the palette file `file`
  // ({name, bytes}), named as the user named it.  Gives {problem} when the
  // file cannot be used, else what `use` gives.
  withPalette(file, use) {
    const colours = new this.module.PagePalette();
    try {
      if (file) {
        const problem = this.readPaletteFile(colours, file);
        if (problem) return { problem };
      }
      return use(colours);
    } finally {
      colours.delete();
    }
  }

  readPaletteFile(colours, { name, bytes }) {
    const { FS } = this.module;
    const stored = storedName(name);
    FS.mkdir('/palettes');
    try {
      FS.writeFile(`/palettes/${stored}`, bytes);
      FS.chdir('/palettes');
      return colours.load(stored);
    } finally {
      FS.chdir(FOLDER);
      if (FS.analyzePath(`/palettes/${stored}`).exists) FS.unlink(`/palettes/${stored}`);
      FS.rmdir('/palettes');
    }
  }

  // Opens an archive from its bytes, which the file system keeps as they
  // are (no copy: the archive is held once); returns '' or why it cannot
  // be used.
  open(name, bytes) {
    this.close();
    this.stored = storedName(name);
    this.module.FS.writeFile(this.stored, bytes, { canOwn: true });
    const problem = this.archive.open(this.stored);
    if (problem) this.close();
    return problem;
  }

  // Why a file starting with `head` (its first bytes) cannot be an
  // archive, or '' when only the whole file can tell.
  headerProblem(name, head) {
    const stored = `${storedName(name)}`;
    this.module.FS.mkdir('/probe');
    try {
      this.module.FS.writeFile(`/probe/${stored}`, head);
      this.module.FS.chdir('/probe');
      return this.module.headerProblem(stored);
    } finally {
      this.module.FS.chdir(FOLDER);
      if (this.module.FS.analyzePath(`/probe/${stored}`).exists) this.module.FS.unlink(`/probe/${stored}`);
      this.module.FS.rmdir('/probe');
    }
  }

  close() {
    this.archive.close();
    if (this.stored) this.module.FS.unlink(this.stored);
    this.stored = null;
  }
}
