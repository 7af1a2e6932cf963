// Collects several edits and sends them as one "transaction" mutation, which the back end applies as a
// single undo step labelled with the description. Building is sequential: nothing is sent before `commit`,
// so identifiers returned by earlier edits can be used in later ones of the same group.
import { mutateProject } from "../../backend/client";
import type { ProjectMutation } from "../../backend/protocol/project_mutation";
import type { MutationData } from "../../backend/protocol/reply";
import type { ProjectId } from "../../backend/protocol/values";
import { makeEditMethods, type EditMethods } from "./edit_methods";

// The edit methods are generated from the shared table in the constructor.
export interface TransactionBuilder extends EditMethods<false> {}

export class TransactionBuilder {
  readonly operations: ProjectMutation[] = [];
  // Stays true after a refused commit: a retry needs a new builder.
  committed = false;

  constructor(readonly project: ProjectId) {
    Object.assign(
      this,
      makeEditMethods<false>((record, result) => {
        this.push(record);
        return result;
      }),
    );
  }

  get operationCount(): number {
    return this.operations.length;
  }

  push(mutation: ProjectMutation): void {
    if (this.committed) throw new Error("Cannot add operations to a committed transaction");
    this.operations.push(mutation);
  }

  // Resolves with the back end's reply; rejects with `MutationFailed` when it refuses the group.
  async commit(description: string): Promise<MutationData> {
    if (this.committed) throw new Error("Transaction already committed");
    if (this.operations.length === 0) throw new Error("Cannot commit empty transaction");
    this.committed = true;
    return mutateProject(this.project, { action: "transaction", description, mutations: this.operations });
  }

  // A nested group joins the enclosing one, so its description is not used.
  transaction<T>(_description: string, body: (builder: TransactionBuilder) => T): T {
    return body(this);
  }
}
