// The example programs of examples/, built into the page (File > Examples);
// the first visit opens the blink example.
import adc from '../../examples/adc.bas';
import ask from '../../examples/ask.bas';
import blink from '../../examples/blink.bas';
import count from '../../examples/count.bas';
import hello from '../../examples/hello.bas';

export type Example = { name: string; text: string };
export const EXAMPLES: Example[] = [
  { name: 'blink.bas', text: blink },
  { name: 'hello.bas', text: hello },
  { name: 'count.bas', text: count },
  { name: 'ask.bas', text: ask },
  { name: 'adc.bas', text: adc },
];
export const FIRST_EXAMPLE = EXAMPLES[0];
