// The program in a link: its Latin-1 bytes compressed (deflate) and written
// in the fragment as base64url, so no server ever sees it.
const PREFIX = '#program=';

function toBase64Url(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text: string): Uint8Array {
  const s = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(s.length);
  for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
  return bytes;
}

async function pipe(bytes: Uint8Array, stream: CompressionStream | DecompressionStream): Promise<Uint8Array> {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

export function latin1ToBytes(text: string): Uint8Array {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    bytes[i] = c < 256 ? c : 63;
  }
  return bytes;
}

export function bytesToLatin1(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, Array.from(bytes.subarray(i, i + 8192)));
  return s;
}

// The address of this page with the program in its fragment.
export async function shareLink(program: string, base: string): Promise<string> {
  const packed = await pipe(latin1ToBytes(program), new CompressionStream('deflate-raw'));
  return base.replace(/#.*$/, '') + PREFIX + toBase64Url(packed);
}

// A link's program is limited to what the workbench takes: 1 MB unpacked.
// The link's own length is checked first (no 1 MB program packs into more
// than this many characters), and unpacking stops as soon as it passes 1 MB,
// so a small link that unpacks to gigabytes costs nothing.
export const PROGRAM_LIMIT = 1 << 20;
export const LINK_LIMIT = 1_400_000;

export const LINK_TOO_LONG = 'This link is too long: the program it carries would be larger than 1 MB.';
export const LINK_TOO_LARGE = "This link's program is larger than 1 MB, more than the workbench takes.";
export const LINK_CUT_SHORT = 'This link is cut short: its program is incomplete. Copy the whole link and open it again.';
export const LINK_DAMAGED = "This link is damaged: its program cannot be unpacked.";

export type FromLink = { program: string } | { error: string };

// The program a fragment carries, what is wrong with it, or null when it carries none.
export async function programFromFragment(hash: string): Promise<FromLink | null> {
  if (!hash.startsWith(PREFIX)) return null;
  const packed = hash.slice(PREFIX.length);
  if (packed.length > LINK_LIMIT) return { error: LINK_TOO_LONG };
  if (!/^[A-Za-z0-9_-]*$/.test(packed) || packed.length % 4 === 1) return { error: LINK_DAMAGED };
  const reader = new Blob([fromBase64Url(packed)]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > PROGRAM_LIMIT) {
        void reader.cancel().catch(() => {});
        return { error: LINK_TOO_LARGE };
      }
      chunks.push(value);
    }
  } catch (e) {
    // The stream says which: input that ends before the compressed data
    // does, or data that is not compressed data at all.
    return { error: /truncat|unexpected end|incomplete/i.test(String(e)) ? LINK_CUT_SHORT : LINK_DAMAGED };
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    bytes.set(c, at);
    at += c.length;
  }
  return { program: bytesToLatin1(bytes) };
}
