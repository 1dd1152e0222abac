// The picture of the selected frame: drawn pixel for pixel in the sprite
// palette on a canvas of the frame's size, enlarged by whole steps with
// nearest-neighbour sampling (the canvas's pixelated rendering).
export class FrameView {
  constructor(canvas, palette) {
    this.canvas = canvas;
    this.palette = palette;
    this.zoom = 1;
  }

  // Draws `indices` (width x height palette indices, top row first).  A
  // frame without pixels shows nothing, as in the viewer.
  show(width, height, indices) {
    if (width === 0 || height === 0) { this.clear(); return; }
    const image = new ImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    const palette = this.palette;
    for (let i = 0; i < out.length; ++i) out[i] = palette[indices[i]];
    this.canvas.width = width;
    this.canvas.height = height;
    this.canvas.getContext('2d').putImageData(image, 0, 0);
    this.canvas.hidden = false;
    this.applyZoom();
  }

  clear() {
    this.canvas.hidden = true;
    this.canvas.width = 0;
    this.canvas.height = 0;
  }

  setZoom(zoom) {
    this.zoom = zoom;
    this.applyZoom();
  }

  applyZoom() {
    this.canvas.style.width = `${this.canvas.width * this.zoom}px`;
    this.canvas.style.height = `${this.canvas.height * this.zoom}px`;
  }
}
