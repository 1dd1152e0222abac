// Play / Stop of the listed frames on the canvas, as the viewer plays them:
// the frames that can be read, each placed by the core on one canvas (the
// widest by the highest, centred across and standing on the bottom edge),
// one every 1000 / fps milliseconds, from the selected frame on and round
// again.  Stop selects the frame on the screen, so that an export that
// follows takes the frame the user sees.
const $ = (id) => document.getElementById(id);

export class Player {
  // `explorer` has the archive worker, the frame list and the picture;
  // `say(text, failed)` shows a message.
  constructor(explorer, say) {
    this.explorer = explorer;
    this.say = say;
    this.timer = null;
    this.count = 0;
    this.position = 0;
    this.shownRow = -1;
    this.drawing = false;
    // Each play is counted, so that a frame answered after Stop is dropped.
    this.plays = 0;
    $('play').addEventListener('click', () => this.explorer.guard(() => this.toggle()));
    $('play-speed').addEventListener('change', () => { if (this.playing()) this.startTicks(); });
    // Space plays and stops while the frame list has the focus.
    $('frames').addEventListener('keydown', (event) => {
      if (event.key !== ' ') return;
      event.preventDefault();
      this.explorer.guard(() => this.toggle());
    });
    this.update();
  }

  playing() { return this.timer !== null; }

  update() {
    $('play').textContent = this.playing() ? 'Stop' : 'Play';
    $('play').disabled = !this.playing() && this.explorer.frames.count === 0;
  }

  async toggle() {
    if (this.playing()) await this.stopOnShownFrame();
    else await this.play();
  }

  async play() {
    if (!this.explorer.file || this.explorer.frames.count === 0) return;
    const play = ++this.plays;
    this.shownRow = -1;
    const first = Math.max(0, this.explorer.frames.selected);
    const prepared = await this.explorer.archive.call('preparePlay', { first });
    if (play !== this.plays) return;
    this.say(prepared.message, prepared.message !== '');
    if (prepared.count === 0) return;
    this.count = prepared.count;
    this.position = prepared.position;
    this.startTicks();
    this.update();
    await this.draw(play);
  }

  startTicks() {
    clearInterval(this.timer);
    const play = this.plays;
    this.timer = setInterval(() => this.explorer.guard(() => this.step(play)), 1000 / Number($('play-speed').value));
  }

  async step(play) {
    // A frame still on its way is not overtaken: the next tick goes on.
    if (play !== this.plays || this.drawing) return;
    this.position = (this.position + 1) % this.count;
    await this.draw(play);
  }

  // Draws the current frame; one that can no longer be read ends playing.
  async draw(play) {
    this.drawing = true;
    let frame;
    try {
      frame = await this.explorer.archive.call('playFrame', { position: this.position });
    } finally {
      this.drawing = false;
    }
    if (play !== this.plays) return;
    if (frame.message) {
      this.stop();
      this.say(frame.message, true);
      return;
    }
    this.shownRow = frame.row;
    $('picture').dataset.row = frame.row;
    if (frame.width === 0 || frame.height === 0) this.explorer.picture.clear();
    else this.explorer.picture.show(frame.width, frame.height, frame.pixels);
  }

  // Ends playing with nothing selected anew: the block, the archive or the
  // selection changed under it.
  stop() {
    ++this.plays;
    if (!this.playing()) return;
    clearInterval(this.timer);
    this.timer = null;
    delete $('picture').dataset.row;
    this.update();
  }

  async stopOnShownFrame() {
    const row = this.shownRow;
    this.stop();
    if (row < 0) return;
    // The frame is then drawn alone, as choosing it draws it, whether or
    // not its row was selected already.
    if (row === this.explorer.frames.selected) await this.explorer.frameSelected(row);
    else this.explorer.frames.select(row);
  }
}
