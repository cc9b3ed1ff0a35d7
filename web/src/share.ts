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

// The program a fragment carries, or null when it carries none (or a damaged one).
export async function programFromFragment(hash: string): Promise<string | null> {
  if (!hash.startsWith(PREFIX)) return null;
  try {
    return bytesToLatin1(await pipe(fromBase64Url(hash.slice(PREFIX.length)), new DecompressionStream('deflate-raw')));
  } catch {
    return null;
  }
}
