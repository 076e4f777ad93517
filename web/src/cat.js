// The living cat (placeholder until the behaviour lands).
export class Cat {}
