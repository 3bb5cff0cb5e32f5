/** Which of the two programs' engines answers: eval ("first") or eval-b ("second"). */
export type Build = "first" | "second";

export interface EvaluatorOptions {
  /** Default "first". Any other string is a RangeError. */
  build?: Build;
  /**
   * The decimal separator of the shown texts: one punctuation mark or symbol
   * that is not a bracket, sign or operator. Default ".".
   */
  decimal?: string;
}

/** A message box the evaluation raised, in order. */
export interface Box {
  /** "runtime_error": a first-build maths report such as "sqrt: DOMAIN error". */
  kind: "runtime_error" | "result" | "error";
  /** "Eval Result", "Eval Error"; empty for a runtime error. */
  caption: string;
  text: string;
  icon: "error" | "warning" | "information";
}

export interface Outcome {
  /** 0, or the error code 1, 2, 4, 8 or 16 (the last one assigned). */
  code: 0 | 1 | 2 | 4 | 8 | 16;
  /** What the evaluator window's result field shows; empty when a fault escaped. */
  text: string;
  /** The number shown (NaN for NAN); null when the outcome is not a number. */
  value: number | null;
  /** Whether the line answered a number (NAN and INF among them): code 0 and no fault. */
  ok: boolean;
  boxes: Box[];
  /**
   * The message of a floating-point fault that escaped the evaluation
   * ("Floating point overflow"), which the window shows in its error box
   * with a full stop added; null when none did.
   */
  fault: string | null;
  /**
   * Advice on a line with an error code (1, 2, 4 or 8) where the library
   * recognises a spelling of other calculators or an unbalanced bracket:
   * the column (from 1, in characters) and what to write instead; null
   * otherwise. It never changes the code or the text.
   */
  hint: Hint | null;
}

/** One entry per text, in order. */
export interface Columns {
  codes: Int32Array;
  values: Float64Array;
  texts: string[];
  boxes: Box[][];
  faults: (string | null)[];
  hints: (Hint | null)[];
}

/** The name of a column of evaluateMany's answer, for its columns option. */
export type ColumnName = "code" | "value" | "text" | "boxes" | "fault" | "hint";

export interface EvaluateManyOptions {
  /** The columns to fill; all of them when absent. */
  columns?: Iterable<ColumnName>;
}

export interface Evaluator {
  readonly build: Build;
  readonly decimal: string;
  /** The built-in names (functions and constants) in their order of comparison. */
  readonly names: string[];
  /** The engine's version, "1.0.0.0". */
  readonly version: string;
  /** Every outcome code with its name and meaning, in the order of the codes. */
  readonly codes: ReadonlyArray<CodeDescription>;
  /** What each built-in name does, with an example, sorted by name (as eval-cli --list-names). */
  readonly builtinDescriptions: ReadonlyArray<BuiltinDescription>;
  /**
   * Evaluates one line. A text that is not a string is a TypeError; one the
   * engine's memory (2 GB) cannot hold a RangeError.
   */
  evaluate(text: string): Outcome;
  /**
   * Evaluates each text as a loop of evaluate() would, in one call; each row
   * of texts is read once. Texts the engine's memory (2 GB) cannot hold are a
   * RangeError.
   */
  evaluateMany(texts: Iterable<string>): Columns;
  /**
   * The same with only the columns named (codes for "code", values for
   * "value", and so on); the others are absent, and the work of making
   * them is skipped: without "text" and "fault" no row's text is made. An
   * unknown name is a RangeError.
   */
  evaluateMany(texts: Iterable<string>, options: EvaluateManyOptions): Partial<Columns>;
  /** The programs' number text (15 significant digits); decimal defaults to the evaluator's. */
  formatNumber(x: number, decimal?: string): string;
  /**
   * The message for an outcome's code: 0, 1, 2, 4, 8 or 16, empty for 0 and
   * 16. Any other number is a RangeError, a value not a number a TypeError.
   */
  errorText(code: number): string;
  /** Frees the engine's context now; the evaluator answers nothing afterwards. */
  dispose(): void;
}

/** Advice on a failed line: { column: 1, text: "write SQR(x) for sqrt(" }. */
export interface Hint {
  readonly column: number;
  readonly text: string;
}

/** An outcome code, its name ("SYNTAX") and what it means ("wrong syntax"). */
export interface CodeDescription {
  readonly code: 0 | 1 | 2 | 4 | 8 | 16;
  readonly name: "NONE" | "DECIMAL_SEPARATOR" | "SYNTAX" | "SIGN_OR_BRACKET" | "BRACKET" | "FAULT";
  readonly description: string;
}

/** A built-in name: { name: "SQR", argument: "x", meaning: "square root of x", example: "SQR(2)" }. */
export interface BuiltinDescription {
  readonly name: string;
  /** "x", or "ignored" for the constants, clock and random names (PI(0)). */
  readonly argument: "x" | "ignored";
  readonly meaning: string;
  readonly example: string;
}

/**
 * A new evaluator with its own context (random sequences, last number).
 * Rejects with a TypeError for options of the wrong type and a RangeError
 * for a build or separator that does not exist.
 */
export function createEvaluator(options?: EvaluatorOptions): Promise<Evaluator>;
