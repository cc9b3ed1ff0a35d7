// The script at the top of the page (see early.ts).
import { early } from './early';

early();
