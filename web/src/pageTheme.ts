// Run under node by build.sh: prints the editor's colours and the
// highlighter's classes (highlighterCss) for the page's style sheet.
import createTools from 'orvale-tools';
import { highlighterCss, type Tools } from './highlight';

declare const process: { stdout: { write(text: string): void } };

process.stdout.write(highlighterCss((await createTools()) as Tools));
