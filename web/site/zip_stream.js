// A ZIP file written entry by entry into a sink, so that an export of any
// size passes through memory one file at a time: stored entries (PNG data
// is compressed already, and storing BMPs is many times faster than
// deflating them), with ZIP64 records whenever there are more than 65,535
// entries or an offset or size passes 4 GiB, so every reader sees the true
// count and offsets.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256 * 8);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  // Slicing by eight: table[k * 256 + n] is the CRC of n followed by k zeros.
  for (let n = 0; n < 256; n++) {
    for (let k = 1; k < 8; k++) {
      const previous = table[(k - 1) * 256 + n];
      table[k * 256 + n] = (table[previous & 0xFF] ^ (previous >>> 8)) >>> 0;
    }
  }
  return table;
})();

export function crc32(bytes) {
  const t = CRC_TABLE;
  let crc = 0xFFFFFFFF;
  let i = 0;
  const whole = bytes.length & ~7;
  for (; i < whole; i += 8) {
    const a = (crc ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24))) >>> 0;
    crc = t[1792 + (a & 0xFF)] ^ t[1536 + ((a >>> 8) & 0xFF)] ^ t[1280 + ((a >>> 16) & 0xFF)] ^ t[1024 + (a >>> 24)]
        ^ t[768 + bytes[i + 4]] ^ t[512 + bytes[i + 5]] ^ t[256 + bytes[i + 6]] ^ t[bytes[i + 7]];
  }
  for (; i < bytes.length; i++) crc = t[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

const MAX16 = 0xFFFF;
const MAX32 = 0xFFFFFFFF;
// 1980-01-01 00:00 in DOS form: the files carry no time of their own, and
// a fixed one keeps the same export byte for byte the same.
const DOS_TIME = 0;
const DOS_DATE = (0 << 9) | (1 << 5) | 1;
const UTF8_NAMES = 1 << 11;

// Little-endian fields written in place into a record of known size:
// thousands of headers are made, so nothing is gathered byte by byte.
class Fields {
  constructor(size) {
    this.bytes = new Uint8Array(size);
    this.view = new DataView(this.bytes.buffer);
    this.at = 0;
  }

  u16(v) { this.view.setUint16(this.at, v, true); this.at += 2; return this; }
  u32(v) { this.view.setUint32(this.at, v, true); this.at += 4; return this; }
  u64(v) { this.view.setBigUint64(this.at, BigInt(v), true); this.at += 8; return this; }
  raw(array) { this.bytes.set(array, this.at); this.at += array.length; return this; }
  done() { return this.bytes; }
}

const NAMES = new TextEncoder();

// `sink` takes the file's bytes in order: sink.write(Uint8Array).
export class ZipStream {
  constructor(sink) {
    this.sink = sink;
    this.offset = 0;
    this.central = [];
    this.centralSize = 0;
    this.count = 0;
  }

  write(bytes) {
    this.sink.write(bytes);
    this.offset += bytes.length;
  }

  // One stored entry; `bytes` may be dropped once this returns.
  add(name, bytes) {
    const nameBytes = NAMES.encode(name);
    const crc = crc32(bytes);
    const size = bytes.length;
    const at = this.offset;
    // A single file stays under 4 GiB (frames and sheets are far smaller),
    // so only the entry's offset can need ZIP64 in the central directory.
    if (size >= MAX32) throw new Error(`${name} is too large for a ZIP entry`);
    const local = new Fields(30 + nameBytes.length).u32(0x04034B50).u16(20).u16(UTF8_NAMES).u16(0).u16(DOS_TIME).u16(DOS_DATE)
      .u32(crc).u32(size).u32(size).u16(nameBytes.length).u16(0).raw(nameBytes).done();
    this.write(local);
    this.write(bytes);
    const farOffset = at >= MAX32;
    const extra = farOffset ? new Fields(12).u16(0x0001).u16(8).u64(at).done() : new Uint8Array(0);
    const entry = new Fields(46 + nameBytes.length + extra.length).u32(0x02014B50).u16(farOffset ? 45 : 20).u16(farOffset ? 45 : 20).u16(UTF8_NAMES)
      .u16(0).u16(DOS_TIME).u16(DOS_DATE).u32(crc).u32(size).u32(size)
      .u16(nameBytes.length).u16(extra.length).u16(0).u16(0).u16(0).u32(0)
      .u32(farOffset ? MAX32 : at).raw(nameBytes).raw(extra).done();
    this.central.push(entry);
    this.centralSize += entry.length;
    this.count++;
  }

  // The central directory and its end records.
  finish() {
    const start = this.offset;
    for (const entry of this.central) this.write(entry);
    this.central = [];
    const size = this.centralSize;
    const zip64 = this.count > MAX16 || start >= MAX32 || size >= MAX32 || this.offset >= MAX32;
    if (zip64) {
      const endAt = this.offset;
      this.write(new Fields(56).u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0)
        .u64(this.count).u64(this.count).u64(size).u64(start).done());
      this.write(new Fields(20).u32(0x07064B50).u32(0).u64(endAt).u32(1).done());
    }
    const count16 = zip64 && this.count > MAX16 ? MAX16 : this.count;
    this.write(new Fields(22).u32(0x06054B50).u16(0).u16(0).u16(count16).u16(count16)
      .u32(zip64 && size >= MAX32 ? MAX32 : size).u32(zip64 && start >= MAX32 ? MAX32 : start).u16(0).done());
  }
}
