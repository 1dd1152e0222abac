// The palette in use: the built-in colours, or a GIMP, JASC or raw palette
// file read by the core's reader.  The frame shown, the exports and the
// imports all take it, as the viewer's Options > Palette does; "Save
// palette" writes it out with the core's writer, in the format the chosen
// extension asks for.  The file's bytes stay in the page, so that every
// worker reads the same palette again, whatever becomes of the others.
import { storedName } from './core.js';
import { Offer } from './offers.js';

const $ = (id) => document.getElementById(id);

export class PalettePanel {
  // `explorer` has the archive worker and redraws in the new colours;
  // `say(text, failed)` shows a message.
  constructor(explorer, say) {
    this.explorer = explorer;
    this.say = say;
    this.chosen = null;  // {name, bytes} of the palette file in use
    this.download = new Offer($('palette-download'));
    $('palette-button').addEventListener('click', () => $('palette-file').click());
    $('palette-file').addEventListener('change', (event) => {
      const [file] = event.target.files;
      event.target.value = '';
      if (file) this.explorer.guard(() => this.load(file));
    });
    $('builtin-palette').addEventListener('click', () => this.useBuiltIn());
    $('save-palette').addEventListener('click', () => this.explorer.guard(() => this.save()));
    this.show();
  }

  // The palette file in use, {name, bytes}, or null for the built-in one:
  // what the export and import workers read in their own cores.
  inUse() { return this.chosen; }

  async load(file) {
    const { archive } = this.explorer;
    const tooLarge = await archive.call('paletteSize', { name: file.name, size: file.size });
    if (tooLarge) { this.say(tooLarge, true); return; }
    const chosen = { name: storedName(file.name), bytes: new Uint8Array(await file.arrayBuffer()) };
    const read = await archive.call('readPalette', { file: chosen });
    if (read.problem) { this.say(read.problem, true); return; }
    this.chosen = chosen;
    this.say('');
    this.changed(read.words);
  }

  useBuiltIn() {
    this.chosen = null;
    this.changed(this.explorer.builtInPalette);
  }

  changed(words) {
    this.show();
    this.explorer.paletteChanged(words);
  }

  show() {
    $('palette-name').textContent = `Palette: ${this.chosen ? this.chosen.name : 'built-in'}`;
    $('builtin-palette').disabled = this.chosen === null;
  }

  async save() {
    const extension = $('palette-format').value;
    const stem = this.chosen ? this.chosen.name.replace(/\.[^.]*$/, '') || 'palette' : 'sprites';
    const name = `${stem}${extension}`;
    const { bytes } = await this.explorer.archive.call('encodePalette', { file: this.chosen, target: name });
    this.download.give(name, new Blob([bytes], { type: 'application/octet-stream' }));
  }
}
