// A list that draws only the rows in view, so that a block of 65,535 frames
// scrolls as smoothly as one of ten.  Rows have one fixed height; the
// caller fills each drawn row's element and hears of selection changes and
// of Enter.  The list is a listbox whose active option is the selected row,
// so that a screen reader follows the selection while the list keeps focus.
export class VirtualList {
  // `fill(element, row)` writes a row's content; `onSelect(row)` runs when
  // the selected row changes (-1 for none); `onEnter(row)` when Enter is
  // pressed on the list (-1 when no row is selected).
  constructor(element, { fill, onSelect, onEnter = () => {} }) {
    this.element = element;
    this.fill = fill;
    this.onSelect = onSelect;
    this.onEnter = onEnter;
    this.count = 0;
    this.selected = -1;
    this.rowHeight = parseFloat(getComputedStyle(element).getPropertyValue('--row')) || 20;
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    this.spacer.setAttribute('aria-hidden', 'true');
    element.append(this.spacer);
    this.pool = [];
    this.pending = false;
    element.addEventListener('scroll', () => this.schedule());
    new ResizeObserver(() => this.schedule()).observe(element);
    element.addEventListener('mousedown', (event) => {
      const row = event.target.closest('.row');
      if (row) this.select(Number(row.dataset.row));
    });
    element.addEventListener('keydown', (event) => this.key(event));
  }

  // Replaces the rows; none is selected afterwards.
  setCount(count) {
    this.count = count;
    this.selected = -1;
    this.spacer.style.height = `${count * this.rowHeight}px`;
    this.element.scrollTop = 0;
    this.draw();
  }

  // Draws the rows' contents again (for instance after their texts changed).
  refresh() { this.draw(); }

  select(row) {
    if (row < 0 || row >= this.count || row === this.selected) return;
    this.selected = row;
    this.reveal(row);
    this.draw();
    this.onSelect(row);
  }

  reveal(row) {
    const top = row * this.rowHeight;
    const view = this.element;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + this.rowHeight > view.scrollTop + view.clientHeight)
      view.scrollTop = top + this.rowHeight - view.clientHeight;
  }

  key(event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      this.onEnter(this.selected);
      return;
    }
    const page = Math.max(1, Math.floor(this.element.clientHeight / this.rowHeight) - 1);
    const from = this.selected < 0 ? -1 : this.selected;
    const moves = {
      ArrowDown: from + 1, ArrowUp: Math.max(0, from - 1),
      PageDown: from + page, PageUp: from - page, Home: 0, End: this.count - 1,
    };
    if (!(event.key in moves) || this.count === 0) return;
    event.preventDefault();
    this.select(Math.min(this.count - 1, Math.max(0, moves[event.key])));
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => { this.pending = false; this.draw(); });
  }

  draw() {
    const first = Math.floor(this.element.scrollTop / this.rowHeight);
    const visible = Math.ceil(this.element.clientHeight / this.rowHeight) + 1;
    const last = Math.min(this.count, first + visible);
    const needed = Math.max(0, last - first);
    while (this.pool.length < needed) {
      const el = document.createElement('div');
      el.className = 'row';
      el.setAttribute('role', 'option');
      this.element.append(el);
      this.pool.push(el);
    }
    this.pool.forEach((el, i) => {
      const row = first + i;
      if (i >= needed) { el.style.display = 'none'; el.removeAttribute('id'); return; }
      el.style.display = '';
      el.dataset.row = row;
      el.id = `${this.element.id}-row-${row}`;
      el.setAttribute('aria-posinset', String(row + 1));
      el.setAttribute('aria-setsize', String(this.count));
      el.style.top = `${row * this.rowHeight}px`;
      el.setAttribute('aria-selected', String(row === this.selected));
      this.fill(el, row);
    });
    const active = this.selected >= first && this.selected < last;
    if (active) this.element.setAttribute('aria-activedescendant', `${this.element.id}-row-${this.selected}`);
    else this.element.removeAttribute('aria-activedescendant');
  }
}
