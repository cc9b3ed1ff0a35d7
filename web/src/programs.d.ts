// A program file imported as its text (esbuild's text loader).
declare module '*.bas' {
  const text: string;
  export default text;
}
