// What the page's panels hand back: a file given to the browser's download,
// with a link that offers it again, and lines listed under the panes.
export class Offer {
  constructor(link) {
    this.link = link;
    this.url = null;
  }

  // Hands `file` (a Blob, or a file in the origin-private file system) to
  // the browser's download under `name`.
  give(name, file) {
    this.withdraw();
    this.url = URL.createObjectURL(file);
    this.link.href = this.url;
    this.link.download = name;
    this.link.textContent = `Save ${name} again`;
    this.link.hidden = false;
    this.link.click();
  }

  withdraw() {
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    this.link.hidden = true;
  }
}

// Shows `lines` as the items of the list `list`, hidden when there are none.
export function showLines(list, lines) {
  list.replaceChildren(...lines.map((text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  }));
  list.hidden = lines.length === 0;
}
